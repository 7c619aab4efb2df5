#pragma once
// Station text files are Windows-1252 with CR LF so that they move between systems.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvex {

QByteArray ToAnsi(const QString& text);    // unmappable characters become '?'
QString FromAnsi(const QByteArray& bytes);
// Splits text at CR LF, LF CR, CR or LF.
QStringList SplitLines(const QString& text);
QByteArray JoinAnsiLines(const QStringList& lines);  // every line ended by CR LF

// Text in another Windows code page (the language files are each in their language's):
// 1252 by the table above, the others through the system's converter. A character the
// code page cannot hold becomes '?'.
QString FromCodePage(const QByteArray& bytes, int codePage);
QByteArray ToCodePage(const QString& text, int codePage);

}  // namespace orvex
