#pragma once
// In-memory INI file: sections and keys matched without regard to case, every line
// kept where it stood (comments, blank lines, a section header that appears twice,
// the spelling around "="), so that a file loaded and saved again is unchanged except
// for the keys written. Saved whole through the safe write.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvex {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString fileName) : fileName_(std::move(fileName)) {}

    const QString& fileName() const { return fileName_; }
    // The file's Windows code page (1252 unless set; a language file has its language's).
    void setCodePage(int codePage) { codePage_ = codePage; }
    // A missing file gives an empty configuration; false only when it exists but cannot be read.
    bool load();
    // Windows-1252 text; a UTF-8 byte-order mark at the start marks UTF-8 text instead,
    // and the file keeps that encoding.
    void loadBytes(const QByteArray& bytes);
    void loadText(const QString& text);
    // New content, the file keeping its encoding.
    void replaceLines(const QStringList& lines);
    // False with the system's reason when the file could not be written; the file on
    // disk is then the previous one.
    bool save(QString* error = nullptr) const;
    QByteArray bytes() const;

    // The first occurrence of the key in any block of the section; key and value are
    // compared and returned without blanks around them (section names as they stand).
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Returns whether the content changed. A key or section name that could not be
    // read back as written (empty, holding "=", a line break, starting with "[" or
    // ";"), a value with a line break, and text the file's encoding cannot hold are
    // refused: nothing changes.
    bool writeString(const QString& section, const QString& key, const QString& value);
    static bool ValidKey(const QString& key);
    static bool ValidSection(const QString& section);
    static bool ValidValue(const QString& value);
    bool sectionExists(const QString& section) const;
    QStringList sectionValues(const QString& section) const;  // "key=value" lines
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);
    QStringList lines() const;

private:
    enum class Kind { Other, Section, Entry };
    struct Line {
        Kind kind = Kind::Other;
        QString text;         // the line as it stands in the file
        QString name;         // section name, or the entry's trimmed key
        QString value;        // the entry's trimmed value
    };
    // Calls f(index, line) for the entries of every block of the section.
    template <typename F>
    void forEntries(const QString& section, F f) const;

    bool representable(const QString& text) const;

    QString fileName_;
    std::vector<Line> lines_;
    bool utf8_ = false;  // read with a UTF-8 byte-order mark: written back the same way
    int codePage_ = 1252;
};

}  // namespace orvex
