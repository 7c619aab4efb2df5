// The text exports: CRV (volt and ampere, "0.000000E+0") and CSV (the display's units,
// 8 decimals), and the rules for the names and folders the operator gives.
#include "Export.h"

#include "Ansi.h"
#include "TextFunctions.h"

#include <cmath>
#include <cstdio>

namespace orvex {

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
    if (u == QString::fromUtf8("µA")) return 0.000001;
    return 1.0;
}

void ConvertUnits(std::vector<double>& U, std::vector<double>& I, const QString& fromU, const QString& fromI,
                  const QString& toU, const QString& toI)
{
    const double fu = VoltFactor(fromU) / VoltFactor(toU), fi = AmpereFactor(fromI) / AmpereFactor(toI);
    if (fu != 1)
        for (double& u : U) u *= fu;
    if (fi != 1)
        for (double& i : I) i *= fi;
}

QString ScientificText(double value, QChar decimalMark)
{
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0") + decimalMark + QStringLiteral("000000E+0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6E", value);  // rounding carries into the exponent: 9.9999999 -> 1.000000E+01
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'E');
    const QChar sign = s[e + 1];
    const int exponent = s.mid(e + 2).toInt();
    s = s.left(e);
    s.replace(u'.', decimalMark);
    return s + u'E' + sign + QString::number(exponent);
}

QString DecimalText(double value, int decimals, QChar mark)
{
    QString t = QString::number(value, 'f', decimals);
    return t.replace(u'.', mark);
}

QString AmpereText(double ampere, QChar mark)
{
    const double a = std::fabs(ampere);
    if (a >= 1) return DecimalText(ampere, 3, mark) + QStringLiteral(" A");
    if (a >= 1e-3) return DecimalText(ampere * 1e3, 3, mark) + QStringLiteral(" mA");
    return DecimalText(ampere * 1e6, 3, mark) + QString::fromUtf8(" µA");
}

QByteArray CrvBytes(const TSeriesSnapshot& s, const QString& title, const QDate& date, QChar mark)
{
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
    for (int k = 0; k < s.Count(); ++k)
        lines << ScientificText(s.U[k] * fu, mark) + u'\t' + ScientificText(s.I[k] * fi, mark);
    lines << QString() << QStringLiteral("END");
    return JoinAnsiLines(lines);
}

QByteArray CsvBytes(const TSeriesSnapshot& s, QChar separator, QChar mark)
{
    auto number = [mark](double v) { return DecimalText(v, 8, mark); };
    QStringList lines{QStringLiteral("U (") + s.EinheitU + QStringLiteral(")") + separator + QStringLiteral("I (") +
                      s.EinheitI + u')'};
    for (int k = 0; k < s.Count(); ++k) lines << number(s.U[k]) + separator + number(s.I[k]);
    return JoinAnsiLines(lines);
}

bool SafeNamePart(const QString& name)
{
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
    const bool network = p.startsWith(QLatin1String("//"));
    QString out = network ? QStringLiteral("//") : QString();
    for (qsizetype i = network ? 2 : 0; i < p.size(); ++i)
        if (!(p[i] == u'/' && out.endsWith(u'/'))) out += p[i];
    while (out.size() > (network ? 3 : 1) && out.endsWith(u'/')) out.chop(1);
    return out;
}

}  // namespace orvex
