#pragma once
// The small text functions every part of the program relies on: identifiers,
// padding, the boolean words, loose number parsing with the configured decimal mark.
#include <QString>
#include <QStringList>
#include <optional>

namespace orvex {

QString MakeProgramIdentifier(const QString& text);
QString ReplaceAllText(const QString& text, const QString& find, const QString& replacement);
QString ZeroPad(long long number, int width);
QString PadRight(const QString& text, int width);
bool TextToBool(const QString& text);
QString BoolToText(bool value);
std::optional<double> TextToFloatLoose(const QString& text);
QString FloatToTextDigits(double value, int decimals);
QString FloatToTextShortest(double value);
bool SplitAtLastBackslash(const QString& path, QString& directory, QString& name);
QStringList QuotedListToLines(const QString& text);
QString AttributeBits(unsigned attributes);
// Upper case of the letters a to z only, as section names are handled: every other
// character stays, so that the name can still be stored in Windows-1252.
QString AsciiUpper(const QString& text);
// Trims characters up to the blank at both ends (blanks and control characters).
QString TrimControl(const QString& text);

// Process-wide formats, fixed at start and changed only by the program keys.
struct TextFormats {
    QChar decimalMark = QLatin1Char(',');
    bool localizedBoolean = false;
    QString falseWord = QStringLiteral("false"), trueWord = QStringLiteral("true");
    QString falschWord = QStringLiteral("nein"), wahrWord = QStringLiteral("ja");
};
TextFormats& Formats();

}  // namespace orvex
