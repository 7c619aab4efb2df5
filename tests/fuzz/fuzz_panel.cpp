// The operator panel's lines. Invariants: a count never exceeds the limit, keeps the
// sign of the line's direction, and only knob letters turn.
#include "FuzzCheck.h"
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const orvex::PanelEvent e = orvex::ParsePanelLine(line);
    FUZZ_CHECK(e.count >= -orvex::kMaxPanelCount && e.count <= orvex::kMaxPanelCount);
    FUZZ_CHECK(e.sign == 1 || e.sign == -1);
    if (e.kind == orvex::PanelEvent::Kind::Turn) {
        FUZZ_CHECK(e.letter >= 'A' && e.letter <= 'D');
        FUZZ_CHECK(e.count * e.sign >= 0);  // a turn down never counts up, nor up down
        FUZZ_CHECK((e.sign < 0) == (line.size() > 1 && line[1] == '-'));
    }
    if (e.kind == orvex::PanelEvent::Kind::Select) FUZZ_CHECK(line.size() == 1);
    return 0;
}
