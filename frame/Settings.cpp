/*
 * A process-wide table of setting values with keys compared without case, seeded with three USER
 * entries on first use; RegisterSetting overwrites or adds, and ExpandMacros replaces "$NAME" with
 * the values of entries whose key holds "PATH.".
 */
#include "Settings.h"

#include "TextFunctions.h"

namespace orvex {

TSettingsTable& SettingsTable()
{
    static TSettingsTable table = [] {
        TSettingsTable t;
        t.emplace(QStringLiteral("USER.Name"), QString());
        t.emplace(QStringLiteral("USER.Fullname"), QString());
        t.emplace(QStringLiteral("USER.Profil"), QStringLiteral("STANDARD"));
        return t;
    }();
    return table;
}

void RegisterSetting(const QString& key, const QVariant& value)
{
    auto& table = SettingsTable();
    // Keys compare without case, so registering "user.name" changes the value stored under the
    // existing "USER.Name" key.
    if (auto it = table.find(key); it != table.end()) it->second = value;
    else table.emplace(key, value);
}

bool ExpandMacros(QString& text)
{
    if (!text.contains(u'$')) return false;
    const QString input = text;
    for (const auto& [key, value] : SettingsTable()) {
        const QString upper = key.toUpper();
        const qsizetype at = upper.indexOf(u"PATH.");
        if (at < 0) continue;
        // A key "Path.Data" gives the name "DATA", so both "$DATA" and "$data" are replaced.
        const QString name = upper.mid(at + 5, 256);
        text = ReplaceAllText(text, QLatin1Char('$') + name, value.toString());
        if (!text.contains(u'$')) break;
    }
    return text != input;
}

QString Expanded(const QString& text)
{
    QString t = text;
    ExpandMacros(t);
    return t;
}

}  // namespace orvex
