/*
 * Keeps an INI file as a vector of lines, each with its text as read and, for section headers and
 * entries, the trimmed name and value. loadBytes decodes the bytes as UTF-8 when byte-order marks
 * lead, otherwise through the code page; loadText classifies each line, and bytes() encodes the
 * kept texts again. Lookups and edits walk the lines through forEntries, which tracks whether the
 * current line lies in a block of the wanted section, so a section split into several blocks is
 * searched in all of them. Edits touch only the lines concerned.
 */
#include "IniFile.h"

#include "Ansi.h"
#include "SafeFile.h"
#include "TextFunctions.h"

#include <QFile>

namespace orvex {
namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool hasLineBreak(const QString& t) { return t.contains(u'\r') || t.contains(u'\n'); }

}  // namespace

bool IniFile::load()
{
    lines_.clear();
    QFile f(fileName_);
    // A missing file leaves the lines empty and still counts as success.
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    loadBytes(f.readAll());
    return true;
}

namespace {
const QByteArray kBom("\xEF\xBB\xBF", 3);
}

void IniFile::loadBytes(const QByteArray& bytes)
{
    // An editor may have put the mark in front more than once: every one is taken off
    // here, so that the first line is read as the section it is.
    qsizetype start = 0;
    while (bytes.mid(start, 3) == kBom) start += 3;
    // loadText clears utf8_, so the flag is set only after it has run.
    const bool utf8 = start > 0;
    loadText(utf8 ? QString::fromUtf8(bytes.mid(start)) : FromCodePage(bytes, codePage_));
    utf8_ = utf8;
}

void IniFile::replaceLines(const QStringList& lines)
{
    // The encoding flag is saved here and restored afterwards, because loadText resets it.
    const bool utf8 = utf8_;
    loadText(lines.join(QStringLiteral("\r\n")));
    utf8_ = utf8;
}

void IniFile::loadText(const QString& text)
{
    lines_.clear();
    utf8_ = false;
    for (const QString& raw : SplitLines(text)) {
        Line l;
        l.text = raw;
        const QString t = TrimControl(raw);
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            l.kind = Kind::Section;
            // A header without "]" takes the rest of the line as its name: "[Main" gives "Main",
            // and "[A]x" gives "A".
            l.name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
        } else if (!t.startsWith(u';')) {
            const qsizetype eq = t.indexOf(u'=');
            // A line starting with "=" or with only blanks before it stays an Other line, so it is
            // kept but never matched.
            if (eq > 0 && !TrimControl(t.left(eq)).isEmpty()) {
                l.kind = Kind::Entry;
                l.name = TrimControl(t.left(eq));
                l.value = TrimControl(t.mid(eq + 1));
            }
        }
        lines_.push_back(std::move(l));
    }
}

QStringList IniFile::lines() const
{
    QStringList out;
    out.reserve(qsizetype(lines_.size()));
    for (const Line& l : lines_) out << l.text;
    return out;
}

QByteArray IniFile::bytes() const
{
    QByteArray out = utf8_ ? kBom : QByteArray();
    // Every line, the last included, ends with CRLF.
    for (const Line& l : lines_) out += (utf8_ ? l.text.toUtf8() : ToCodePage(l.text, codePage_)) + "\r\n";
    return out;
}

bool IniFile::representable(const QString& text) const
{
    // Text counts as representable when encoding it to the code page and decoding it again gives
    // it back unchanged; a UTF-8 file holds any text.
    return utf8_ || FromCodePage(ToCodePage(text, codePage_), codePage_) == text;
}

bool IniFile::save(QString* error) const { return SafeWriteFile(fileName_, bytes(), error); }

template <typename F>
void IniFile::forEntries(const QString& section, F f) const
{
    bool inside = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        // Each header switches the flag, so a later block of the same section is visited again.
        if (l.kind == Kind::Section) inside = same(l.name, section);
        else if (inside && l.kind == Kind::Entry && !f(i, l)) return;
    }
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    std::optional<QString> found;
    const QString k = TrimControl(key);
    forEntries(section, [&](std::size_t, const Line& l) {
        // Returning false stops the walk at the first match.
        if (!same(l.name, k)) return true;
        found = l.value;
        return false;
    });
    return found;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    return value(section, key).value_or(def);
}

bool IniFile::ValidKey(const QString& key)
{
    const QString k = TrimControl(key);
    // The line-break test uses the key as given, so a break anywhere in it is refused, even one
    // that trimming would drop.
    return !k.isEmpty() && !k.contains(u'=') && !hasLineBreak(key) && !k.startsWith(u'[') && !k.startsWith(u';');
}

bool IniFile::ValidSection(const QString& section)
{
    return !TrimControl(section).isEmpty() && !section.contains(u']') && !hasLineBreak(section);
}

bool IniFile::ValidValue(const QString& value) { return !hasLineBreak(value); }

bool IniFile::writeString(const QString& section0, const QString& key0, const QString& value)
{
    if (!ValidSection(section0) || !ValidKey(key0) || !ValidValue(value)) return false;
    if (!representable(section0) || !representable(key0) || !representable(value)) return false;
    const QString& section = section0;
    const QString key = TrimControl(key0);
    const QString text = key + u'=' + value;
    std::optional<std::size_t> at;
    forEntries(section, [&](std::size_t i, const Line& l) {
        // Keys are matched without regard to case, like every lookup here.
        if (!same(l.name, key)) return true;
        at = i;
        return false;
    });
    if (at) {
        Line& l = lines_[*at];
        // The same key and value keep the line as it stands, blanks around "=" included.
        if (l.text == text || (l.name == key && l.value == value)) return false;
        l.text = text;
        l.name = key;
        // The line keeps the value as given, while the parsed value is stored trimmed, as loadText
        // would store it.
        l.value = TrimControl(value);
        return true;
    }
    Line entry{Kind::Entry, text, key, TrimControl(value)};
    // A new key goes behind the last entry of the section's first block.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section || !same(lines_[i].name, section)) continue;
        // pos starts just after the header, and each entry of the block moves it on. With "[A]",
        // "x=1", "", "; c", the new key lands at index 2, ahead of the blank line and the comment.
        std::size_t pos = i + 1;
        for (std::size_t j = i + 1; j < lines_.size() && lines_[j].kind != Kind::Section; ++j)
            if (lines_[j].kind == Kind::Entry) pos = j + 1;
        lines_.insert(lines_.begin() + std::ptrdiff_t(pos), std::move(entry));
        return true;
    }
    // A blank separator line is added only when the file does not already end with one.
    if (!lines_.empty() && !TrimControl(lines_.back().text).isEmpty()) lines_.push_back({});
    lines_.push_back({Kind::Section, u'[' + section + u']', section, {}});
    lines_.push_back(std::move(entry));
    lines_.push_back({});
    return true;
}

bool IniFile::sectionExists(const QString& section) const
{
    for (const Line& l : lines_)
        if (l.kind == Kind::Section && same(l.name, section)) return true;
    return false;
}

QStringList IniFile::sectionValues(const QString& section) const
{
    QStringList out;
    forEntries(section, [&](std::size_t, const Line& l) {
        out << l.name + u'=' + l.value;
        return true;
    });
    return out;
}

bool IniFile::eraseSection(const QString& section)
{
    bool erasing = false, erased = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (Line& l : lines_) {
        // Only headers switch erasing, so lines before the first header always stay, and every
        // block of the section goes along with its header.
        if (l.kind == Kind::Section) erasing = same(l.name, section);
        if (erasing) erased = true;
        else kept.push_back(std::move(l));
    }
    lines_ = std::move(kept);
    return erased;
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    const QString k = TrimControl(key);
    std::vector<std::size_t> gone;
    forEntries(section, [&](std::size_t i, const Line& l) {
        if (same(l.name, k)) gone.push_back(i);
        return true;
    });
    // Indexes are erased from the back, so the ones still waiting stay valid.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) lines_.erase(lines_.begin() + std::ptrdiff_t(*it));
    return !gone.empty();
}

}  // namespace orvex
