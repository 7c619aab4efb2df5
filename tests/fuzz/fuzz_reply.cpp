// The instrument's reply stream: cut into lines and parsed, any bytes.
// Invariants: no line holds its own terminator pair at its end; what stays in the
// buffer holds no complete terminator pair; error digits are 0..9; a parsed line
// reports exactly the codes it contains.
#include "FuzzCheck.h"
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray all = buffer;
    for (const QByteArray& line : orvex::TakeLines(buffer)) {
        const orvex::ParsedReply r = orvex::ParseReplyLine(line);
        FUZZ_CHECK(r.errorDigit >= -1 && r.errorDigit <= 9);
        FUZZ_CHECK((r.state == orvex::ParsedReply::State::Error) == (r.errorDigit >= 0));
        FUZZ_CHECK(r.vr.has_value() == line.contains("VR"));
        FUZZ_CHECK(r.ir.has_value() == line.contains("IR"));
        FUZZ_CHECK(r.setpoint.has_value() == line.contains('S'));
        orvex::VisibleText(line);
    }
    FUZZ_CHECK(!buffer.contains("\r\n") && !buffer.contains("\n\r"));
    FUZZ_CHECK(all.endsWith(buffer));
    orvex::BoundBuffer(buffer, 16);
    FUZZ_CHECK(buffer.size() <= 16);
    return 0;
}
