#pragma once
// SettingsTable: every value read through the typed accessors, and the "$" macros
// ($DATAPATH, $APPPATH, ...) that entries whose key holds "PATH." provide.
#include <QString>
#include <QVariant>
#include <map>

namespace orvex {

struct CaseInsensitiveLess {
    bool operator()(const QString& a, const QString& b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};
using TSettingsTable = std::map<QString, QVariant, CaseInsensitiveLess>;

TSettingsTable& SettingsTable();
void RegisterSetting(const QString& key, const QVariant& value);
// Replaces every known "$NAME" (matched without regard to case) by its value in one
// walk over the table; the rest of the text keeps its spelling. Returns whether it changed.
bool ExpandMacros(QString& text);
QString Expanded(const QString& text);

}  // namespace orvex
