#pragma once
// The HV source and measuring instrument's command language: commands ended by ";"
// in, reply lines ended by CR LF out. Plain state machine, no I/O.
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct RangeTables {
    // Full-scale values in volts and amperes, in the order the program indexes them.
    std::vector<double> voltage{200, 500, 1000, 2000, 5000, 10000};
    std::vector<std::string> voltageText{"200 V", "500 V", "1 kV", "2 kV", "5 kV", "10 kV"};
    std::vector<double> current{10e-6, 20e-6, 50e-6, 100e-6, 200e-6, 500e-6, 1e-3,
                                2e-3,  5e-3,  10e-3, 20e-3,  50e-3,  100e-3};
    std::vector<std::string> currentText{"10 µA", "20 µA", "50 µA", "100 µA", "200 µA", "500 µA", "1 mA",
                                         "2 mA",  "5 mA",  "10 mA", "20 mA",  "50 mA",  "100 mA"};
    int rates = 11;     // "1 aus 1" … "1 aus 10", "Single"
    int elements = 6;   // "Aus", "1 +", "1 -", "2 +", "2 -", " ~ "
};

enum class Waveform { None, PositiveHalfSine, NegativeHalfSine, FullSine };

class VirtualInstrument {
public:
    static constexpr std::size_t kMaxCommand = 64;

    struct Received {
        std::vector<std::string> commands;  // as received, with their ";"
        std::vector<std::string> replies;   // reply lines without the line end
    };

    Received receive(std::string_view bytes);
    std::vector<std::string> execute(const std::string& command);
    std::vector<std::string> report() const;

    // Output switched off by the instrument itself (protection, fault, single pulse done).
    std::vector<std::string> switchOff(const std::string& reason);

    bool outputOn() const { return output_; }
    int voltageRange() const { return vr_; }
    int currentRange() const { return ir_; }
    int rate() const { return rr_; }
    int element() const { return br_; }
    int setpoint() const { return setpoint_; }
    bool single() const { return rr_ == tables_.rates - 1; }
    double voltageFullScale() const { return tables_.voltage[vr_]; }
    double currentFullScale() const { return tables_.current[ir_]; }
    double amplitude() const { return setpoint_ / 1000.0 * voltageFullScale(); }
    Waveform waveform() const;
    // Seconds from one pulse to the next: for "1 aus N" one pulse on every N-th mains
    // half-wave of the element's polarity (every N-th full wave for alternating
    // voltage), so "1 aus 1" pulses at 50 Hz; the single pulse counts as "1 aus 1".
    double pulsePeriod() const;
    const RangeTables& tables() const { return tables_; }

private:
    RangeTables tables_;
    std::string rx_;
    int vr_ = 0, ir_ = 0, rr_ = 0, br_ = 0, setpoint_ = 0;
    bool output_ = false;
};

std::string SetpointReply(int setpoint);

}  // namespace sim
