#pragma once
// An INI text as the parameter tree and back: one node per section, one child per
// entry, sorted; and the operator's changes applied to the INI as it stands later.
#include "Catalog.h"
#include "ParamMarkup.h"

#include <QStringList>

#include <vector>

namespace orvex::params {

struct TParamNode {
    QString text;
    std::vector<TParamNode> children;
};
using TParamTree = std::vector<TParamNode>;

// The INI text as entries and sections (lines without "=" after a key are dropped;
// entries before the first section are kept apart).
struct TIniEntry {
    QString key, value;
};
struct TIniSection {
    QString name;
    std::vector<TIniEntry> entries;
};
struct TIniModel {
    std::vector<TIniEntry> top;
    std::vector<TIniSection> sections;
};

TIniModel ParseIniLines(const QStringList& lines);
// Sorted: entries before any section first, then the sections by name, each section's
// entries by key (without regard to case).
QStringList ModelLines(TIniModel model);

// The editor for an entry's value.
TEntryKind KindOf(const QString& section, const QString& key, const QString& value, const TCatalog& catalog);
QString EntryNode(const QString& section, const TIniEntry& e, const TCatalog& catalog);
// `Port` of MESSGERAET or BEDIENPANEL: a pick list of the system's ports that also
// takes a name typed in (a /dev/serial/by-id/ name, an adapter not plugged in yet).
bool IsSerialPortKey(const QString& section, const QString& key);
// The value an entry node stands for: a list's display text mapped back to its value.
QString StoredValue(const QString& section, const QString& nodeText, const TCatalog& catalog);

TParamTree BuildTree(const QStringList& lines, const TCatalog& catalog);
QStringList BuildLines(const TParamTree& tree, const TCatalog& catalog);
void SortTree(TParamTree& tree);

// What the operator changed between `before` and `after`, applied to `current`: keys
// and sections removed, values set, sections added; everything else of `current`
// (a number written meanwhile, say) stays.
TIniModel ApplyChanges(TIniModel current, const TIniModel& before, const TIniModel& after);

}  // namespace orvex::params
