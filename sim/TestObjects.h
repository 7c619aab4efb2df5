#pragma once
// Test objects with their physics: the current through the object for a given
// source voltage waveform, sample by sample.
#include <span>
#include <string>
#include <vector>

namespace sim {

enum class ObjectKind { Varistor, DiodeStack, GasDischargeTube, ResistorCapacitor, Open };

struct TestObject {
    ObjectKind kind = ObjectKind::Varistor;
    std::string name = "varistor-470";
    // Varistor: I = U/Roff + 1 mA * (|U|/UN)^alpha, series Ron, parallel C.
    double UN = 470.0, alpha = 30.0, Roff = 1e9, Ron = 2.0, C = 470e-12;
    // Diode stack: N junctions in series, Shockley with series resistance, reverse
    // breakdown: Ibr at Ubr, growing e-fold every dUbr volts (1 mA at 1.8 kV).
    int junctions = 20;
    double Is = 1e-12, n = 1.8, Rs = 2000.0, Ubr = 1600.0, dUbr = 43.43, Ibr = 10e-6;
    // Gas discharge tube behind a ballast resistor: spark-over, glow plateau, extinction.
    double Uspark = 350.0, Uglow = 90.0, Rarc = 500.0, Ihold = 20e-6, Rballast = 47000.0;
    // Resistor parallel to a capacitor.
    double R = 1e6;

    // Object voltage and current for the source waveform `source` sampled every dt seconds.
    void simulate(std::span<const double> source, double dt, std::span<double> u, std::span<double> i) const;
    // Static current of the object at voltage U (no capacitive part).
    double staticCurrent(double U) const;
    std::string describe() const;
};

// Known objects by name: varistor-470, varistor-1k, diode, gdt, rc, open.
bool MakeTestObject(const std::string& name, TestObject& out);
std::vector<std::string> TestObjectNames();

}  // namespace sim
