/*
 * Applies the instructions of an update file to the in-memory configuration, line by line in
 * order: deleting a section or key, renaming a key, and writing `key=value` under the most recent
 * `[section]` header. Lines that are blank, comments or malformed are skipped without a word. Only
 * key writes and renames that fail validation or writing come back, as raw lines.
 */
#include "UpdateFile.h"

#include "TextFunctions.h"

namespace orvex {
namespace {

// A case-insensitive prefix match; no separator is checked after the word.
bool startsWithWord(const QString& line, const char* word)
{
    return line.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

}  // namespace

QStringList ApplyUpdateLines(IniFile& ini, const QStringList& lines)
{
    QStringList refused;
    QString current;
    for (const QString& raw : lines) {
        QString line = TrimControl(raw);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u"//")) continue;
        // A "//" after the first character cuts a trailing comment: "A=1 // x" becomes "A=1 ".
        if (const qsizetype c = line.indexOf(u"//"); c > 0) line = line.left(c);

        // mid(12) skips the eleven letters plus one separator: "DEL_SECTION foo" erases "FOO".
        if (startsWithWord(line, "DEL_SECTION")) {
            ini.eraseSection(AsciiUpper(TrimControl(line.mid(12))));
            continue;
        }
        if (startsWithWord(line, "DEL_KEY")) {
            const QString rest = TrimControl(line.mid(8));
            const qsizetype comma = rest.indexOf(u',');
            if (comma >= 1) ini.deleteKey(AsciiUpper(rest.left(comma)), TrimControl(rest.mid(comma + 1)));
            continue;
        }
        if (startsWithWord(line, "REN_KEY")) {
            const QString rest = TrimControl(line.mid(8));
            const qsizetype c1 = rest.indexOf(u',');
            // An empty section name before the comma skips the whole line.
            if (c1 < 1) continue;
            const QString section = AsciiUpper(TrimControl(rest.left(c1)));
            const QString tail = rest.mid(c1 + 1);
            const qsizetype c2 = tail.indexOf(u',');
            if (c2 < 1) continue;
            const QString oldKey = TrimControl(tail.left(c2));
            const QString newKey = TrimControl(tail.mid(c2 + 1));
            // Checked before deleting, so a refused rename leaves the old key untouched.
            if (!IniFile::ValidKey(newKey) || !IniFile::ValidSection(section)) {
                refused << raw;  // the old key keeps its value
                continue;
            }
            // A missing old key reads as empty, so the new key is still written, with an empty
            // value.
            const QString value = ini.readString(section, oldKey, QString());
            ini.deleteKey(section, oldKey);
            ini.writeString(section, newKey, value);
            continue;
        }
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without ']' clears the section, so the key lines after it are ignored.
            current = close < 0 ? QString() : line.mid(1, close - 1);
            continue;
        }
        // Key lines before any header, or starting with '=', are dropped unrecorded.
        if (const qsizetype eq = line.indexOf(u'='); eq >= 1 && !current.isEmpty()) {
            // A key that would read back as a section header or a comment is refused.
            const QString key = line.left(eq), value = line.mid(eq + 1);
            if (!IniFile::ValidKey(key) || !IniFile::ValidSection(current)) refused << raw;
            else if (!ini.writeString(AsciiUpper(current), key, value) && !ini.value(AsciiUpper(current), key)) refused << raw;
        }
    }
    return refused;
}

}  // namespace orvex
