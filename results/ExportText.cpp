// The text exports: CRV (volt and ampere, "0.000000E+0") and CSV (the display's units,
// 8 decimals), and the rules for the names and folders the operator gives.
#include "Export.h"

#include "Ansi.h"
#include "TextFunctions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvex {

// Any unit other than kV and mV, including "V" and unknown text, counts as volts (factor 1).
double VoltFactor(const QString& unit)
{
    const QString u = AsciiUpper(unit);
    if (u == QLatin1String("KV")) return 1000.0;
    if (u == QLatin1String("MV")) return 0.001;
    return 1.0;
}

double AmpereFactor(const QString& unit)
{
    const QString u = AsciiUpper(unit);
    if (u == QLatin1String("MA")) return 0.001;
    // "uA" uppercases to "UA" and does not match, so it falls through to factor 1.
    if (u == QString::fromUtf8("µA")) return 0.000001;
    return 1.0;
}

void ConvertUnits(std::vector<double>& U, std::vector<double>& I, const QString& fromU, const QString& fromI,
                  const QString& toU, const QString& toI)
{
    // The result is the ratio of the two factors. Stored in mA and wanted in A gives 0.001 / 1, so
    // 250 becomes 0.25; from kV to V multiplies by 1000.
    const double fu = VoltFactor(fromU) / VoltFactor(toU), fi = AmpereFactor(fromI) / AmpereFactor(toI);
    // When the factors are equal the loop is skipped, so the values stay bit-for-bit unchanged.
    if (fu != 1)
        for (double& u : U) u *= fu;
    if (fi != 1)
        for (double& i : I) i *= fi;
}

namespace {

// "0.000000E+0" into `out` (at least 24 bytes) with a one-byte decimal mark; its length.
int scientificChars(double value, char mark, char* out)
{
    // Zero, infinities and NaN are all written as zero with the given mark.
    if (value == 0 || !std::isfinite(value)) return std::snprintf(out, 24, "0%c000000E+0", mark);
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.6E", value);  // rounding carries into the exponent: 9.9999999 -> 1.000000E+01
    const char* e = static_cast<const char*>(std::memchr(buf, 'E', size_t(n)));
    int k = 0;
    for (const char* c = buf; c < e; ++c) out[k++] = *c == '.' ? mark : *c;
    out[k++] = 'E';
    // Copies the exponent's sign, which %E always writes.
    out[k++] = e[1];
    const char* digits = e + 2;
    while (*digits == '0' && digits[1]) ++digits;  // the exponent without leading zeros
    while (*digits) out[k++] = *digits++;
    // For example, 1234.5 with ',' comes from "1.234500E+03" and yields "1,234500E+3", which is 11
    // characters.
    return k;
}

// The decimal mark as one byte of the file, or 0 when it takes more.
char ansiMark(QChar mark)
{
    const QByteArray b = ToAnsi(QString(mark));
    // A mark that encodes to more than one byte, or to none, returns 0, which sends callers to
    // their QString path.
    return b.size() == 1 ? b[0] : 0;
}

}  // namespace

QString ScientificText(double value, QChar decimalMark)
{
    const char mark = ansiMark(decimalMark);
    // The byte path is taken only for ASCII marks; any other mark goes through the QString path
    // below, which inserts the QChar directly.
    if (mark && decimalMark.unicode() < 128) {
        char out[32];
        return QString::fromLatin1(out, scientificChars(value, mark, out));
    }
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0") + decimalMark + QStringLiteral("000000E+0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6E", value);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'E');
    const QChar sign = s[e + 1];
    // Reading the exponent as a number drops its leading zeros, so "+05" becomes 5, just as on the
    // byte path.
    const int exponent = s.mid(e + 2).toInt();
    s = s.left(e);
    s.replace(u'.', decimalMark);
    return s + u'E' + sign + QString::number(exponent);
}

QByteArray CrvBytes(const TSeriesSnapshot& s, const QString& title, const QDate& date, QChar mark)
{
    // Points are always written in volts and amperes: 12 stored in kV becomes 12000 V.
    const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
    QStringList lines{QStringLiteral("HEADER "),
                      QString(),
                      QStringLiteral("TOPIC  ") + title,
                      QStringLiteral("REMARK "),
                      QStringLiteral("DATE   ") + date.toString(QStringLiteral("dd.MM.yyyy")),
                      QStringLiteral("TEMP   "),
                      QStringLiteral("DEVICE Orvex"),
                      QStringLiteral("XVAL   V"),
                      QStringLiteral("YVAL   A"),
                      QStringLiteral("COUNT  ") + QString::number(s.Count()),
                      QString(),
                      QStringLiteral("BEGIN"),
                      QString()};
    const char m = ansiMark(mark);
    // For a mark that is not a single byte, each data line is built as a QString and encoded
    // together with the header.
    if (!m) {
        for (int k = 0; k < s.Count(); ++k)
            lines << ScientificText(s.U[k] * fu, mark) + u'\t' + ScientificText(s.I[k] * fi, mark);
        lines << QString() << QStringLiteral("END");
        return JoinAnsiLines(lines);
    }
    // The data lines are plain ASCII: written as bytes, 10,000 of them in a few milliseconds.
    QByteArray out = JoinAnsiLines(lines);
    // A line takes at most 31 bytes: two numbers of up to 14 characters (such as
    // "-1,234500E-308"), a tab, and CR LF.
    out.reserve(out.size() + qsizetype(s.Count()) * 32 + 16);
    char line[64];
    for (int k = 0; k < s.Count(); ++k) {
        int n = scientificChars(s.U[k] * fu, m, line);
        line[n++] = '\t';
        n += scientificChars(s.I[k] * fi, m, line + n);
        line[n++] = '\r';
        line[n++] = '\n';
        out.append(line, n);
    }
    out.append("\r\nEND\r\n");
    return out;
}

QByteArray CsvBytes(const TSeriesSnapshot& s, QChar separator, QChar mark)
{
    auto number = [mark](double v) {
        QString t = QString::number(v, 'f', 8);
        t.replace(u'.', mark);
        return t;
    };
    const QByteArray header = JoinAnsiLines({QStringLiteral("U (") + s.EinheitU + QStringLiteral(")") + separator +
                                             QStringLiteral("I (") + s.EinheitI + u')'});
    const char m = ansiMark(mark), sep = ansiMark(separator);
    QByteArray out = header;
    out.reserve(out.size() + qsizetype(s.Count()) * 40);
    // Fixed-point with 8 decimals as QString::number writes it; zero (with its sign) and
    // what is no finite number go through QString::number itself.
    auto put = [&](double v) {
        if (!m || v == 0 || !std::isfinite(v)) {
            out += ToAnsi(number(v));
            return;
        }
        // 400 bytes hold the longest fixed form: the largest double has 309 integer digits, plus a
        // sign, the point and 8 decimals.
        char buf[400];
        // For example, 1.5 becomes "1.50000000" and then, with ',', "1,50000000".
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
        for (char* c = buf; c < r.ptr; ++c)
            if (*c == '.') *c = m;
        out.append(buf, r.ptr - buf);
    };
    for (int k = 0; k < s.Count(); ++k) {
        put(s.U[k]);
        // A separator that is not a single byte is encoded as text for every line.
        if (sep) out += sep;
        else out += ToAnsi(QString(separator));
        put(s.I[k]);
        out += "\r\n";
    }
    return out;
}

bool SafeNamePart(const QString& name)
{
    // Surrounding spaces are ignored for the check, so "  ..  " is refused just like "..".
    const QString t = name.trimmed();
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String("..")) return false;
    for (QChar c : t)
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

QString NormalisedFolder(const QString& path)
{
    QString p = path.trimmed();
    p.replace(u'\\', u'/');
    // The network prefix is noted before collapsing, because the loop below would otherwise merge
    // the leading "//" into one slash.
    const bool network = p.startsWith(QLatin1String("//"));
    QString out = network ? QStringLiteral("//") : QString();
    for (qsizetype i = network ? 2 : 0; i < p.size(); ++i)
        if (!(p[i] == u'/' && out.endsWith(u'/'))) out += p[i];
    while (out.size() > (network ? 3 : 1) && out.endsWith(u'/')) out.chop(1);
    return out;
}

}  // namespace orvex
