#include "TestObjects.h"

#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr double Vt = 0.02585;

double varistorCurrent(const TestObject& o, double U)
{
    const double a = std::fabs(U);
    const double knee = 1e-3 * std::pow(a / o.UN, o.alpha);
    return U / o.Roff + std::copysign(knee, U);
}

// The current through the stack and its series resistance at the source voltage U:
// the root of a function that grows with the current, found by bisection, so that it
// converges on the whole range (a Newton step from zero overshoots far into the
// exponential and stalls).
template <typename F>
double solveIncreasing(F f, double lo, double hi)
{
    for (int k = 0; k < 200 && hi - lo > 1e-15 * std::max(1.0, std::fabs(hi)); ++k) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

double diodeCurrent(const TestObject& o, double U)
{
    const double nvt = o.junctions * o.n * Vt;
    if (U >= 0) {
        // Forward: U = N n Vt ln(1 + I / Is) + I Rs.
        return solveIncreasing([&](double I) { return nvt * std::log1p(I / o.Is) + I * o.Rs - U; }, 0.0, U / o.Rs);
    }
    // Reverse: saturation current and an avalanche that grows e-fold every dUbr volts
    // past the breakdown voltage, behind the same series resistance.
    const double a = -U;
    const double I = solveIncreasing(
        [&](double I) { return I - o.Is - o.Ibr * std::exp(std::min((a - I * o.Rs - o.Ubr) / o.dUbr, 300.0)); }, 0.0,
        a / o.Rs + o.Is);
    return -I;
}

}  // namespace

double TestObject::staticCurrent(double U) const
{
    switch (kind) {
    case ObjectKind::Varistor: return varistorCurrent(*this, U);
    case ObjectKind::DiodeStack: return diodeCurrent(*this, U);
    case ObjectKind::ResistorCapacitor: return U / R;
    case ObjectKind::GasDischargeTube: return U / 1e10;
    case ObjectKind::Open: return 0.0;
    }
    return 0.0;
}

void TestObject::simulate(std::span<const double> source, double dt, std::span<double> u, std::span<double> i) const
{
    const std::size_t n = source.size();
    if (kind == ObjectKind::GasDischargeTube) {
        bool burning = false;
        double prev = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double s = source[k];
            double U, I;
            if (!burning && std::fabs(s) >= Uspark) burning = true;
            if (burning) {
                // Glow plateau: the tube holds its burning voltage, the ballast sets the current.
                const double Ug = std::copysign(Uglow, s);
                I = (s - Ug) / (Rballast + Rarc);
                U = Ug + I * Rarc;
                if (std::fabs(I) < Ihold || s * Ug <= 0) {
                    burning = false;
                    U = s;
                    I = s / 1e10 + C * (s - prev) / dt;
                }
            } else {
                U = s;
                I = s / 1e10 + C * (s - prev) / dt;
            }
            prev = U;
            u[k] = U;
            i[k] = I;
        }
        return;
    }
    double prev = n ? source[0] : 0;
    for (std::size_t k = 0; k < n; ++k) {
        double U = source[k];
        double I = staticCurrent(U);
        if (kind == ObjectKind::Varistor && Ron > 0) {
            // Series resistance: a few fixed-point passes on U = source - I Ron.
            for (int it = 0; it < 4; ++it) {
                U = source[k] - I * Ron;
                I = staticCurrent(U);
            }
        }
        const double dU = k ? (U - prev) / dt : 0.0;
        const double capacity = kind == ObjectKind::Open ? 5e-12 : C;
        I += capacity * dU;
        prev = U;
        u[k] = U;
        i[k] = I;
    }
}

std::string TestObject::describe() const
{
    char buf[200];
    switch (kind) {
    case ObjectKind::Varistor:
        std::snprintf(buf, sizeof buf, "Varistor U_N=%g V alpha=%g C=%g pF", UN, alpha, C * 1e12);
        break;
    case ObjectKind::DiodeStack:
        std::snprintf(buf, sizeof buf, "HV-Diodenstapel %d Übergänge, U_BR=%g V", junctions, Ubr);
        break;
    case ObjectKind::GasDischargeTube:
        std::snprintf(buf, sizeof buf, "Gasableiter U_z=%g V, U_glimm=%g V", Uspark, Uglow);
        break;
    case ObjectKind::ResistorCapacitor:
        std::snprintf(buf, sizeof buf, "R=%g MOhm || C=%g nF", R / 1e6, C * 1e9);
        break;
    case ObjectKind::Open: std::snprintf(buf, sizeof buf, "offen"); break;
    }
    return buf;
}

bool MakeTestObject(const std::string& name, TestObject& o)
{
    o = TestObject{};
    o.name = name;
    if (name == "varistor-470") {
        o.kind = ObjectKind::Varistor;
        o.UN = 470;
        o.alpha = 30;
        o.C = 470e-12;
    } else if (name == "varistor-1k") {
        o.kind = ObjectKind::Varistor;
        o.UN = 1000;
        o.alpha = 35;
        o.C = 220e-12;
    } else if (name == "diode") {
        o.kind = ObjectKind::DiodeStack;
        o.C = 20e-12;
    } else if (name == "gdt") {
        o.kind = ObjectKind::GasDischargeTube;
        o.C = 2e-12;
    } else if (name == "rc") {
        o.kind = ObjectKind::ResistorCapacitor;
        o.R = 1e6;
        o.C = 1e-9;
    } else if (name == "open") {
        o.kind = ObjectKind::Open;
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> TestObjectNames() { return {"varistor-470", "varistor-1k", "diode", "gdt", "rc", "open"}; }

}  // namespace sim
