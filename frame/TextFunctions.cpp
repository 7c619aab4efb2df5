/*
 * Shared text helpers whose only state is Formats(). Number output writes the decimal mark held
 * there, and BoolToText takes its words from it, so both follow whatever the program keys set in
 * that instance. TextToFloatLoose accepts either mark.
 */
#include "TextFunctions.h"

#include <QLocale>

#include <cmath>

namespace orvex {

TextFormats& Formats()
{
    static TextFormats formats;
    return formats;
}

// Mark-up between "<" and ">" is dropped, a to z are upper-cased, umlauts and ß are spelled out
// and other characters vanish: "Mess<b>gerät</b> 2" gives "MESSGERAET2". A "<" with no ">" after
// it drops the rest of the text.
QString MakeProgramIdentifier(const QString& text)
{
    QString out;
    bool copying = true;
    for (QChar c : text) {
        if (c == u'<') { copying = false; continue; }
        if (c == u'>') { copying = true; continue; }
        if (!copying) continue;
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z')) out += QChar(u - 32);
        else if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_') out += c;
        else if (u == u'Ä' || u == u'ä') out += u"AE";
        else if (u == u'Ö' || u == u'ö') out += u"OE";
        else if (u == u'Ü' || u == u'ü') out += u"UE";
        else if (u == u'ß') out += u"SS";
    }
    return out;
}

// One pass from left to right: a replacement that contains the searched text
// is not searched again, so the function always ends.
QString ReplaceAllText(const QString& text, const QString& find, const QString& replacement)
{
    // An empty search text would match at every position without end.
    if (find.isEmpty()) return text;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0) break;
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + find.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// A number longer than width is cut to its first width characters: 12345 at width 3 gives "123".
QString ZeroPad(long long number, int width)
{
    QString s = QString::number(number);
    while (s.size() < width) s.prepend(u'0');
    return s.left(width);
}

QString PadRight(const QString& text, int width)
{
    QString s = text;
    if (s.size() < width) s += QString(width - s.size(), u' ');
    return s.left(width);
}

QString AsciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return out;
}

QString TrimControl(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32) ++b;
    while (e > b && text[e - 1].unicode() <= 32) --e;
    return text.mid(b, e - b);
}

// The trimmed text must match a whole word, without regard to case; everything else, the empty
// text included, is false.
bool TextToBool(const QString& text)
{
    static const char* const words[] = {"yes", "true", "ja", "on", "pass", "1", "-1",
                                        "ein", "wahr", "active", "aktiv", "IO", "I.O.", "OK"};
    const QString t = TrimControl(text);
    for (const char* w : words)
        if (t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString BoolToText(bool value)
{
    const TextFormats& f = Formats();
    if (f.localizedBoolean) return value ? f.wahrWord : f.falschWord;
    return value ? f.trueWord : f.falseWord;
}

// Example: "-3,5 mm" keeps "-3.5". "1.234,5" becomes "1.234.5" and yields nullopt, and so does
// "abc", which leaves nothing.
std::optional<double> TextToFloatLoose(const QString& text)
{
    const QString t = TrimControl(text);
    if (t.compare(u"Inf", Qt::CaseInsensitive) == 0) return HUGE_VAL;
    if (t.compare(u"NaN", Qt::CaseInsensitive) == 0) return std::nan("");
    if (t.isEmpty()) return 0.0;
    // Every "." and "," is the decimal mark; everything but digits and "-" goes.
    QString kept;
    for (QChar c : t) {
        if (c == u'.' || c == u',') kept += u'.';
        else if (c.isDigit() || c == u'-') kept += c;
    }
    bool ok = false;
    const double v = kept.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString FloatToTextDigits(double value, int decimals)
{
    // With the default mark, 3.14159 at two decimals gives "3,14".
    QString s = QString::number(value, 'f', decimals);
    s.replace(u'.', Formats().decimalMark);
    return s.trimmed();
}

QString FloatToTextShortest(double value)
{
    // Fixed notation: an exponent ("1e+06") would read back as another number.
    if (!std::isfinite(value)) return std::isnan(value) ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    // These are the shortest digits that read back as the same double: 1e6 gives "1000000".
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    s.replace(u'.', Formats().decimalMark);
    return s;
}

bool SplitAtLastBackslash(const QString& path, QString& directory, QString& name)
{
    // Without a backslash the outputs stay untouched; the name keeps at most 30 characters.
    const qsizetype at = path.lastIndexOf(u'\\');
    if (at < 0) return false;
    directory = path.left(at);
    name = path.mid(at + 1, 30);
    return true;
}

// Unquoted text splits at every comma once each '","' has collapsed to one comma. Text that starts
// with a quote splits only at commas outside quotes and loses its quotes, so '"a,b","c"' gives a,b
// and c.
QStringList QuotedListToLines(const QString& text)
{
    QString t = TrimControl(text);
    if (t.isEmpty()) return {};
    QString joined;
    if (t[0] != u'"') {
        t.replace(QStringLiteral("\",\""), QStringLiteral(","));
        joined = t;
        joined.replace(u',', u'\n');
    } else {
        bool inside = false;
        for (QChar c : t) {
            if (c == u'"') inside = !inside;
            else if (c == u',' && !inside) joined += u'\n';
            else joined += c;
        }
    }
    // A trailing comma ends the list without an empty item.
    if (t.endsWith(u',') && joined.endsWith(u'\n')) joined.chop(1);
    // As in a list of lines, a line break at the very end starts no further item.
    if (joined.endsWith(u'\n')) joined.chop(1);
    // A lone "," ends here as the empty list.
    if (joined.isEmpty()) return {};
    return joined.split(u'\n');
}

QString AttributeBits(unsigned attributes)
{
    QString s;
    // Lowest bit first: 5 gives "1010000000000000".
    for (int bit = 0; bit < 16; ++bit) s += (attributes >> bit) & 1u ? u'1' : u'0';
    return s;
}

}  // namespace orvex
