#include "IniFile.h"

#include "Ansi.h"

#include <QFile>
#include <QSaveFile>

namespace orvex {

bool IniFile::load()
{
    sections_.clear();
    prelude_.clear();
    QFile f(fileName_);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    loadText(FromAnsi(f.readAll()));
    return true;
}

void IniFile::loadText(const QString& text)
{
    sections_.clear();
    prelude_.clear();
    for (const QString& line : SplitLines(text)) {
        const QString t = line.trimmed();
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            const QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
            if (!find(name)) sections_.push_back({name, {}});
            continue;
        }
        if (sections_.empty()) {
            if (!t.isEmpty()) prelude_.push_back(line);
            continue;
        }
        Section& s = sections_.back();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !t.startsWith(u';')) {
            const QString key = line.left(eq);
            bool dup = false;
            for (const Entry& e : s.entries)
                if (e.isValue && e.key.compare(key, Qt::CaseInsensitive) == 0) dup = true;
            if (!dup) s.entries.push_back({key, line.mid(eq + 1), true});
        } else if (!t.isEmpty()) {
            s.entries.push_back({line, {}, false});
        }
    }
}

QStringList IniFile::lines() const
{
    QStringList out;
    for (const QString& l : prelude_) out << l;
    for (const Section& s : sections_) {
        out << QLatin1Char('[') + s.name + QLatin1Char(']');
        for (const Entry& e : s.entries) out << (e.isValue ? e.key + QLatin1Char('=') + e.value : e.key);
        out << QString();
    }
    return out;
}

bool IniFile::save() const
{
    QSaveFile f(fileName_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = JoinAnsiLines(lines());
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

IniFile::Section* IniFile::find(const QString& section)
{
    for (Section& s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(const QString& section) const
{
    return const_cast<IniFile*>(this)->find(section);
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.isValue && e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return std::nullopt;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section* s = find(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Entry& e : s->entries) {
        if (e.isValue && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            if (e.key == key && e.value == value) return false;
            e.key = key;
            e.value = value;
            return true;
        }
    }
    s->entries.push_back({key, value, true});
    return true;
}

bool IniFile::sectionExists(const QString& section) const { return find(section) != nullptr; }

QStringList IniFile::sectionValues(const QString& section) const
{
    QStringList out;
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (e.isValue) out << e.key + QLatin1Char('=') + e.value;
    return out;
}

bool IniFile::eraseSection(const QString& section)
{
    for (auto it = sections_.begin(); it != sections_.end(); ++it)
        if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
            sections_.erase(it);
            return true;
        }
    return false;
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = find(section))
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
            if (it->isValue && it->key.compare(key, Qt::CaseInsensitive) == 0) {
                s->entries.erase(it);
                return true;
            }
    return false;
}

}  // namespace orvex
