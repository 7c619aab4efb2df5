// The small text functions on any text. Invariants: identifiers hold only A-Z, 0-9
// and "_"; every Windows-1252 byte string survives the way into text and back; a
// finite number written in its shortest form reads back as the same number; padding
// gives the asked width; replacing always ends.
#include "Ansi.h"
#include "FuzzCheck.h"
#include "Settings.h"
#include "TextFunctions.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = orvex::FromAnsi(bytes);
    FUZZ_CHECK(orvex::ToAnsi(text) == bytes);

    for (QChar c : orvex::MakeProgramIdentifier(text))
        FUZZ_CHECK((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_');
    FUZZ_CHECK(orvex::PadRight(text, 10).size() == 10);
    orvex::QuotedListToLines(text);
    orvex::TextToBool(text);
    orvex::TextToFloatLoose(text);
    const qsizetype half = text.size() / 2;
    orvex::ReplaceAllText(text.left(half), text.mid(half, 3), text.mid(half));
    QString expanded = text;
    orvex::ExpandMacros(expanded);

    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        if (std::isfinite(v)) {
            const QString shortest = orvex::FloatToTextShortest(v);
            FUZZ_CHECK(!shortest.contains(u'e') && !shortest.contains(u'E'));
            const auto back = orvex::TextToFloatLoose(shortest);
            FUZZ_CHECK(back && (*back == v || (v == 0 && *back == 0)));
        }
    }
    return 0;
}
