#pragma once
// In-memory INI file: sections and keys matched without regard to case,
// order and spelling kept, written back whole and atomically.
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
    // A missing file gives an empty configuration; false only when it exists but cannot be read.
    bool load();
    void loadText(const QString& text);
    // Writes the whole content to a temporary file beside the target and renames it
    // over the old one, so a crash or a full disk never leaves a half-written file.
    bool save() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Returns whether the content changed.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool sectionExists(const QString& section) const;
    QStringList sectionValues(const QString& section) const;  // "key=value" lines
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);
    QStringList lines() const;

private:
    struct Entry {
        QString key, value;
        bool isValue = true;  // false: a comment or other line kept as it stands
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;

    QString fileName_;
    std::vector<Section> sections_;
    std::vector<QString> prelude_;  // lines before the first section
};

}  // namespace orvex
