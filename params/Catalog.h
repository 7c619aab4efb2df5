#pragma once
// The catalog file: pick lists for entries of INI files. A catalog is the section
// "KAT_" + name: `Strings` the texts shown, `Values` the values stored (default: the
// texts), any other key K the values entry K of the same section takes with each choice.
#include "IniFile.h"

#include <QString>
#include <QStringList>

namespace orvex::params {

class TCatalog {
public:
    explicit TCatalog(IniFile* file = nullptr) : file_(file) {}
    IniFile* File() const { return file_; }

    bool Exists(const QString& name) const;
    // The one name of the catalog of an entry: section + "." + key, else the key alone
    // (the name a new catalog gets is the first).
    QString NameFor(const QString& section, const QString& key) const;
    QString Display(const QString& name, const QString& value) const;
    QString Value(const QString& name, const QString& text) const;
    QStringList Items(const QString& name) const;
    // Keys of the catalog's linked values (never Strings or Values), with a list each.
    QStringList LinkedKeys(const QString& name) const;
    // The value linked key K takes when `chosen` is picked; empty when there is none.
    QString LinkedValue(const QString& name, const QString& chosen, const QString& key) const;
    // The catalog as editable lines ("[KAT_N]", then key=value), and back: the section
    // then holds exactly the entries of the lines (fewer than two lines delete it).
    QStringList Lines(const QString& name) const;
    bool SetLines(const QString& name, const QStringList& lines, QString* error = nullptr);

private:
    QStringList list(const QString& name, const QString& key) const;
    QString mapped(const QString& name, const QString& item, bool toDisplay) const;
    IniFile* file_;
};

QString CatalogSection(const QString& name);

}  // namespace orvex::params
