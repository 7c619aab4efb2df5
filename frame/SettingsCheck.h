#pragma once
// Values in the configuration that the program cannot use (a sample frequency of 0, a
// resolution of 300 bits, a negative display time) are replaced in memory by the
// nearest valid value or the default; the file keeps what the operator wrote. Each
// replacement is noted once, naming the key, and shown when the windows exist.
#include <QString>
#include <QStringList>

namespace orvex {

// The nearest value within min … max.
int ClampSetting(const QString& section, const QString& key, int value, int min, int max);
double ClampSetting(const QString& section, const QString& key, double value, double min, double max, double def);
// The default unless `valid`.
int CheckSetting(const QString& section, const QString& key, int value, bool valid, int def);
// Notes a replaced value in the common wording.
void NoteSettingProblem(const QString& section, const QString& key, const QString& stored, const QString& used);
// The notes so far, each once; taking them empties the list.
QStringList TakeSettingProblems();

}  // namespace orvex
