/*
 * Reads and edits catalogs, which are INI sections named KAT_<name>. The Strings key holds display
 * texts, Values holds the stored values, and any other key holds a list linked to them by
 * position. Items are matched case-insensitively and by index: Display and Value translate between
 * the two lists, and LinkedValue gives a linked key's entry at the chosen text's index. A null
 * file gives empty results and makes SetLines fail.
 */
#include "Catalog.h"

#include "TextFunctions.h"

namespace orvex::params {

QString CatalogSection(const QString& name) { return QStringLiteral("KAT_") + name; }

namespace {
qsizetype position(const QStringList& list, const QString& item)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(item, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
bool reserved(const QString& key)
{
    return key.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Values"), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool TCatalog::Exists(const QString& name) const
{
    return file_ && !name.trimmed().isEmpty() && file_->sectionExists(CatalogSection(name));
}

// The qualified name wins unless only the bare key has a catalog: for section "Mess" and key
// "Rate", "Rate" is returned only when KAT_Mess.Rate is missing and KAT_Rate exists.
QString TCatalog::NameFor(const QString& section, const QString& key) const
{
    const QString full = section.isEmpty() ? key : section + u'.' + key;
    if (Exists(full) || !Exists(key)) return full;
    return key;
}

QStringList TCatalog::list(const QString& name, const QString& key) const
{
    if (!Exists(name)) return {};
    const auto v = file_->value(CatalogSection(name), key);
    return v ? QuotedListToLines(*v) : QStringList();
}

// The item of `to` at the position of `item` in `from` (the values default to the texts).
QString TCatalog::mapped(const QString& name, const QString& item, bool toDisplay) const
{
    const QStringList strings = list(name, QStringLiteral("Strings"));
    QStringList values = list(name, QStringLiteral("Values"));
    // Without Values each text stands for itself, so both directions return the item.
    if (values.isEmpty()) values = strings;
    const QStringList& from = toDisplay ? values : strings;
    const QStringList& to = toDisplay ? strings : values;
    const qsizetype i = position(from, item);
    // With Strings "rot, gruen" and Values "1, 2", Display of "2" gives "gruen"; an item that is
    // not found is returned unchanged.
    return i >= 0 && i < to.size() ? to[i] : item;
}

QString TCatalog::Display(const QString& name, const QString& value) const { return mapped(name, value, true); }
QString TCatalog::Value(const QString& name, const QString& text) const { return mapped(name, text, false); }

QStringList TCatalog::Items(const QString& name) const { return list(name, QStringLiteral("Strings")); }

QStringList TCatalog::LinkedKeys(const QString& name) const
{
    QStringList out;
    if (!Exists(name)) return out;
    for (const QString& line : file_->sectionValues(CatalogSection(name))) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).trimmed();
        // A key needs a non-empty name before '=' and a non-empty value to count as linked.
        if (eq > 0 && !reserved(key) && !line.mid(eq + 1).trimmed().isEmpty()) out << key;
    }
    return out;
}

QString TCatalog::LinkedValue(const QString& name, const QString& chosen, const QString& key) const
{
    const qsizetype i = position(list(name, QStringLiteral("Strings")), chosen);
    const QStringList linked = list(name, key);
    return i >= 0 && i < linked.size() ? linked[i] : QString();
}

QStringList TCatalog::Lines(const QString& name) const
{
    QStringList out{u'[' + CatalogSection(name) + u']'};
    if (file_) out += file_->sectionValues(CatalogSection(name));
    return out;
}

bool TCatalog::SetLines(const QString& name, const QStringList& lines, QString* error)
{
    if (!file_ || name.trimmed().isEmpty()) return false;
    const QString section = CatalogSection(name);
    file_->eraseSection(section);
    // A header alone, as Lines gives for a missing catalog, leaves the section erased; lines with
    // '[' and lines without a key are skipped.
    if (lines.size() > 1) {
        bool any = false;
        for (const QString& line : lines) {
            if (line.contains(u'[')) continue;
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0) continue;
            any |= file_->writeString(section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
        // A catalog with its two lists emptied is still a catalog.
        if (!any) {
            file_->writeString(section, QStringLiteral("Strings"), QString());
            file_->writeString(section, QStringLiteral("Values"), QString());
        }
    }
    return file_->save(error);
}

}  // namespace orvex::params
