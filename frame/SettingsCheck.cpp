/*
 * Queues notes about setting values that were replaced in memory. The clamp and check helpers
 * report through NoteSettingProblem, and TakeSettingProblems hands the queue out. One mutex guards
 * both lists, so notes may come from any thread.
 */
#include "SettingsCheck.h"

#include "TextFunctions.h"
#include "Translate.h"

#include <cmath>
#include <mutex>

namespace orvex {
namespace {

struct Notes {
    std::mutex mutex;
    QStringList pending, told;
};

Notes& notes()
{
    static Notes n;
    return n;
}

}  // namespace

void NoteSettingProblem(const QString& section, const QString& key, const QString& stored, const QString& used)
{
    const QString text = TranslateText(QStringLiteral("Ungültige Einstellung ")) + section + u'/' + key + u'=' + stored +
                         QStringLiteral(", ") + TranslateText(QStringLiteral("verwendet wird ")) + used;
    Notes& n = notes();
    std::lock_guard g(n.mutex);
    // Duplicates are judged on the whole text, so the same key with another stored value makes a
    // new note.
    if (n.told.contains(text) || n.pending.contains(text)) return;
    n.pending << text;
}

QStringList TakeSettingProblems()
{
    Notes& n = notes();
    std::lock_guard g(n.mutex);
    // The notes move to told before the swap, so a note that repeats after being taken is dropped.
    n.told << n.pending;
    QStringList out;
    out.swap(n.pending);
    return out;
}

int ClampSetting(const QString& section, const QString& key, int value, int min, int max)
{
    const int used = std::clamp(value, min, max);
    if (used != value) NoteSettingProblem(section, key, QString::number(value), QString::number(used));
    return used;
}

double ClampSetting(const QString& section, const QString& key, double value, double min, double max, double def)
{
    // NaN or infinity gives def; NaN differs from every value, so it is always noted.
    const double used = std::isfinite(value) ? std::clamp(value, min, max) : def;
    if (used != value) NoteSettingProblem(section, key, FloatToTextShortest(value), FloatToTextShortest(used));
    return used;
}

int CheckSetting(const QString& section, const QString& key, int value, bool valid, int def)
{
    if (valid) return value;
    NoteSettingProblem(section, key, QString::number(value), QString::number(def));
    return def;
}

}  // namespace orvex
