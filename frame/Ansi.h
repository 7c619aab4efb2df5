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

}  // namespace orvex
