/*
 * Tests the text helpers: identifiers, padding, boolean words, loose number parsing and
 * comma-decimal output, splitting of quoted lists, replacement, macros and ANSI lines. Formats()
 * and RegisterSetting change shared state. BooleanWords puts Formats() back afterwards; the
 * settings registered for the macros stay registered.
 */
#include "Ansi.h"
#include "Settings.h"
#include "TextFunctions.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvex;

TEST(TextFunctions, MakeProgramIdentifier)
{
    // Umlauts and ß become two letters, and blanks, hyphens and text between < and > are dropped.
    // An unclosed < drops the rest of the text, and characters with no mapping vanish.
    const std::pair<const char*, const char*> cases[] = {
        {"Prüf-Stand 2", "PRUEFSTAND2"},
        {"Mess<x>Platz-ü 1", "MESSPLATZUE1"},
        {"orvex", "ORVEX"},
        {"Größe_Ä<unclosed", "GROESSE_AE"},
        {"é!", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(MakeProgramIdentifier(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(TextFunctions, PaddingAndBits)
{
    EXPECT_EQ(ZeroPad(7, 3), "007");
    EXPECT_EQ(ZeroPad(1234, 3), "123");  // cut to the width
    EXPECT_EQ(PadRight("Info", 10), "Info      ");
    // The same width of ten is used for the category column of log lines.
    EXPECT_EQ(PadRight("SysInfoLonger", 10), "SysInfoLon");
    // Sixteen bits with the lowest first: 0x21 has bits 0 and 5 set, so the 1s stand at positions
    // 0 and 5.
    EXPECT_EQ(AttributeBits(0x21), "1000010000000000");
}

TEST(TextFunctions, BooleanWords)
{
    // Case and surrounding blanks do not matter, and "-1" counts as true; any other word,
    // including the empty one, is false.
    for (const char* t : {"yes", "YES", "1", "-1", "I.O.", "aktiv", " ja ", "ok"}) EXPECT_TRUE(TextToBool(t)) << t;
    for (const char* t : {"nein", "0", "x", "", "false"}) EXPECT_FALSE(TextToBool(t)) << t;
    TextFormats saved = Formats();
    Formats().localizedBoolean = false;
    EXPECT_EQ(BoolToText(true), "true");
    Formats().localizedBoolean = true;
    EXPECT_EQ(BoolToText(true), "ja");
    EXPECT_EQ(BoolToText(false), "nein");
    Formats() = saved;
}

TEST(TextFunctions, LooseNumbers)
{
    // Comma and dot both work as the decimal sign, and trailing unit text is ignored; empty text
    // gives 0, not an empty result.
    EXPECT_EQ(TextToFloatLoose("7.5"), 7.5);
    EXPECT_EQ(TextToFloatLoose("7,5"), 7.5);
    EXPECT_EQ(TextToFloatLoose("7.5 V"), 7.5);
    EXPECT_EQ(TextToFloatLoose(""), 0.0);
    EXPECT_EQ(TextToFloatLoose("-2,25kV"), -2.25);
    EXPECT_TRUE(std::isinf(*TextToFloatLoose("inf")));
    EXPECT_TRUE(std::isnan(*TextToFloatLoose("NaN")));
    // A number using both separators has no value.
    EXPECT_FALSE(TextToFloatLoose("1.234,5").has_value());
    EXPECT_FALSE(TextToFloatLoose("abc").has_value());
    // Output uses a comma and pads with zeros to the given digits.
    EXPECT_EQ(FloatToTextDigits(2.5, 4), "2,5000");
    EXPECT_EQ(FloatToTextDigits(0.1234, 4), "0,1234");
    EXPECT_EQ(FloatToTextShortest(7.5), "7,5");
}

// Numbers the program writes into its files are never in exponent form, and read back
// as the same number.
TEST(TextFunctions, ShortestNumbersWithoutExponent)
{
    const std::pair<double, const char*> cases[] = {
        {1e6, "1000000"}, {1e-7, "0,0000001"}, {0.1, "0,1"}, {-2.5, "-2,5"}, {-1e6, "-1000000"},
        {50e6, "50000000"}, {126903.55, "126903,55"}, {0, "0"},
    };
    // Each value is checked both ways: the exact text, then that parsing it gives the same double
    // back.
    for (auto [value, text] : cases) {
        EXPECT_EQ(FloatToTextShortest(value), text) << value;
        EXPECT_EQ(TextToFloatLoose(FloatToTextShortest(value)), value) << value;
    }
}

TEST(TextFunctions, QuotedListToLines)
{
    EXPECT_EQ(QuotedListToLines("a,b,c,"), (QStringList{"a", "b", "c"}));
    // Trailing empty items are dropped, while an empty item between two others stays.
    EXPECT_EQ(QuotedListToLines("a,b,,"), (QStringList{"a", "b"}));
    EXPECT_EQ(QuotedListToLines("a,,b"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(QuotedListToLines("\"1 mA\",\"10 mA\",\"1,5 A\""), (QStringList{"1 mA", "10 mA", "1,5 A"}));
    EXPECT_EQ(QuotedListToLines("\"a\", \"b\""), (QStringList{"a", " b"}));  // a blank after a comma begins the next item
    EXPECT_EQ(QuotedListToLines("x\",\"y"), (QStringList{"x", "y"}));
    EXPECT_TRUE(QuotedListToLines("   ").isEmpty());
}

TEST(TextFunctions, ReplaceAllTextEndsWhenReplacementHoldsTheText)
{
    // The search ignores case, so "$X" is replaced too, and the call ends although the replacement
    // holds the search text.
    EXPECT_EQ(ReplaceAllText("a$Xb$x", "$x", "<$X>"), "a<$X>b<$X>");
    EXPECT_EQ(ReplaceAllText("abc", "B", ""), "ac");
}

TEST(TextFunctions, ExpandMacros)
{
    // $DATAPATH is looked up through PATH.Datapath, and the WINDOWS macros through the SystemPath
    // entries.
    RegisterSetting("PATH.Datapath", "/daten");
    RegisterSetting("PATH.Loop", "$LOOP/x");
    RegisterSetting("SystemPath.Windows", "/win");
    RegisterSetting("SystemPath.WindowsTemp", "/tmp");
    QString t = "$DATAPATH/Messungen";
    EXPECT_TRUE(ExpandMacros(t));
    EXPECT_EQ(t, "/daten/Messungen");  // the rest of the text keeps its spelling
    t = "$datapath/a";
    ExpandMacros(t);
    EXPECT_EQ(t, "/daten/a");
    t = "$LOOP";  // a value holding its own macro expands once
    ExpandMacros(t);
    EXPECT_EQ(t, "$LOOP/x");
    t = "$WINDOWSTEMP";  // the shorter name comes first in the table
    ExpandMacros(t);
    // $WINDOWS matches first, so "TEMP" is left as plain text.
    EXPECT_EQ(t, "/winTEMP");
    t = "no macro";
    EXPECT_FALSE(ExpandMacros(t));
}

TEST(Ansi, RoundTripAndLines)
{
    const QString text = QString::fromUtf8("Grenzwertüberschreitung µA € ß");
    const QByteArray bytes = ToAnsi(text);
    EXPECT_EQ(bytes.size(), text.size());
    // € is the character here that is written as byte 0x80, one byte per character.
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.indexOf('\x80')]), 0x80);
    EXPECT_EQ(FromAnsi(bytes), text);
    EXPECT_EQ(ToAnsi(QString::fromUtf8("\u4e2d")), "?");
    // CR LF, LF CR and a lone LF each count as one break.
    EXPECT_EQ(SplitLines("a\r\nb\n\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    // Every line ends in CR LF, including the last one.
    EXPECT_EQ(JoinAnsiLines({"x", "y"}), "x\r\ny\r\n");
}
