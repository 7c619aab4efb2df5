/*
 * Emulates the instrument's command parser. receive splits incoming bytes at ";" and keeps an
 * unfinished command in rx_ across calls. execute applies each command to the range, rate,
 * element, setpoint and output state, and answers with reply lines. Bad or unknown commands get
 * "ZE4" and leave the state unchanged.
 */
#include "Instrument.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace sim {
namespace {

const std::string kCommandError = "ZE4";  // the instrument's "communication error"

// Takes 1 to 5 decimal digits, all of them consumed, within 0 <= v < limit. With a limit of 11,
// "07" gives 7, while "3x", "-1", "11" and "" all fail.
bool parseIndex(std::string_view digits, int limit, int& out)
{
    if (digits.empty() || digits.size() > 5) return false;
    int v = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size() || v < 0 || v >= limit) return false;
    out = v;
    return true;
}

}  // namespace

// Zero-padded to four digits: 250 gives "S0250".
std::string SetpointReply(int setpoint)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%04d", setpoint);
    return buf;
}

// Bytes that run past kMaxCommand without a ";" are dropped with one "ZE4", and the bytes after
// them start a new command.
VirtualInstrument::Received VirtualInstrument::receive(std::string_view bytes)
{
    Received r;
    for (char c : bytes) {
        if (c == ';') {
            r.commands.push_back(rx_ + ';');
            for (std::string& line : execute(rx_)) r.replies.push_back(std::move(line));
            rx_.clear();
            continue;
        }
        rx_ += c;
        if (rx_.size() > kMaxCommand) {
            // A line that never ends: dropped, and said once.
            r.commands.push_back(rx_);
            r.replies.push_back(kCommandError);
            rx_.clear();
        }
    }
    return r;
}

// Non-printing characters and spaces are removed first, so "\r\nVR 3" runs as "VR3".
std::vector<std::string> VirtualInstrument::execute(const std::string& raw)
{
    // Line ends and blanks around a command mean nothing to the instrument.
    std::string cmd;
    for (char c : raw)
        if (std::isprint(static_cast<unsigned char>(c)) && c != ' ') cmd += c;
    if (cmd.empty()) return {};
    const std::string_view v(cmd);
    auto setIndex = [&](int& field, int limit, const char* code) -> std::vector<std::string> {
        int value = 0;
        if (!parseIndex(v.substr(2), limit, value)) return {kCommandError};
        field = value;
        return {std::string(code) + std::to_string(value)};
    };
    if (v == "A") return report();
    if (v == "O") {
        if (br_ == 0) return {"ZE0"};  // no measuring element selected
        output_ = true;
        return {"Z1"};
    }
    if (v == "X") {
        output_ = false;
        return {"Z0"};
    }
    if (v == "B0") {
        std::vector<std::string> out;
        if (output_) out.push_back("Z0");
        output_ = false;
        out.push_back("B0");
        return out;
    }
    if (v.starts_with("VR")) return setIndex(vr_, int(tables_.voltage.size()), "VR");
    if (v.starts_with("IR")) return setIndex(ir_, int(tables_.current.size()), "IR");
    // With 11 rates, RR0 to RR10 are valid, and RR10 is the single pulse.
    if (v.starts_with("RR")) return setIndex(rr_, tables_.rates, "RR");
    if (v.starts_with("BR")) {
        auto out = setIndex(br_, tables_.elements, "BR");
        if (br_ == 0 && output_) {
            output_ = false;
            out.push_back("Z0");
        }
        return out;
    }
    // The setpoint is in thousandths of full scale: S0500 on the 1000 V range gives an amplitude
    // of 500 V.
    if (v.starts_with("S")) {
        int value = 0;
        if (!parseIndex(v.substr(1), 1001, value)) return {kCommandError};
        setpoint_ = value;
        return {SetpointReply(value)};
    }
    return {kCommandError};
}

std::vector<std::string> VirtualInstrument::report() const
{
    return {"VR" + std::to_string(vr_), "IR" + std::to_string(ir_), "RR" + std::to_string(rr_),
            "BR" + std::to_string(br_), SetpointReply(setpoint_), output_ ? "Z1" : "Z0"};
}

std::vector<std::string> VirtualInstrument::switchOff(const std::string& reason)
{
    output_ = false;
    return {reason};
}

Waveform VirtualInstrument::waveform() const
{
    switch (br_) {
    case 1:
    case 3: return Waveform::PositiveHalfSine;
    case 2:
    case 4: return Waveform::NegativeHalfSine;
    case 5: return Waveform::FullSine;
    default: return Waveform::None;
    }
}

// Examples: RR0 gives 0.020 s, RR4 gives 0.100 s, and the single pulse gives 0.020 s.
double VirtualInstrument::pulsePeriod() const
{
    const int n = single() ? 1 : rr_ + 1;
    return n * 0.020;
}

}  // namespace sim
