/*
 * Turns INI lines into a small model, the model into sorted lines, and either into the tree of
 * node texts the dialog shows, each entry's editor chosen from its key, value and catalog. Going
 * back, BuildLines maps pick-list texts to the values they stand for. ApplyChanges compares the
 * model the dialog started from with the one it ended with and replays only the differences onto
 * the file as it reads at OK. Section names and keys are matched and sorted without regard to
 * case; values are compared exactly.
 */
#include "ParamTree.h"

#include "PortList.h"

#include <algorithm>

namespace orvex::params {
namespace {

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool less(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

template <typename List>
auto findNamed(List& list, const QString& name, QString (*nameOf)(const typename List::value_type&))
{
    // Returns the first match in list order; callers that erase remove only that one of several
    // equal names.
    return std::find_if(list.begin(), list.end(), [&](const auto& x) { return same(nameOf(x), name); });
}
QString keyOf(const TIniEntry& e) { return e.key; }
QString nameOf(const TIniSection& s) { return s.name; }

}  // namespace

TIniModel ParseIniLines(const QStringList& lines)
{
    TIniModel m;
    TIniSection* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.startsWith(u'[')) {
            // A missing "]" is tolerated: "[abc" names abc.
            const QString name = line.endsWith(u']') ? line.mid(1, line.size() - 2) : line.mid(1);
            // A section named twice is one section.
            auto it = findNamed(m.sections, name, nameOf);
            if (it == m.sections.end()) {
                m.sections.push_back({name, {}});
                // The pointer is taken after push_back, since growing the vector moves the
                // sections held before.
                current = &m.sections.back();
            } else {
                current = &*it;
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines with no "=", or with "=" as the first character, are dropped.
        if (eq < 1) continue;
        // Keys and values are trimmed; a key met twice in one section gives two entries, both
        // kept.
        TIniEntry e{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()};
        if (e.key.isEmpty()) continue;
        (current ? current->entries : m.top).push_back(e);
    }
    return m;
}

QStringList ModelLines(TIniModel m)
{
    auto byKey = [](const TIniEntry& a, const TIniEntry& b) { return less(a.key, b.key); };
    QStringList out;
    // stable_sort keeps duplicate keys in file order. Example: top B=1, a=2 and section [x] with
    // Z=1, y=2 come out as a=2, B=1, [x], y=2, Z=1.
    std::stable_sort(m.top.begin(), m.top.end(), byKey);
    for (const TIniEntry& e : m.top) out << e.key + u'=' + e.value;
    std::stable_sort(m.sections.begin(), m.sections.end(),
                     [](const TIniSection& a, const TIniSection& b) { return less(a.name, b.name); });
    for (TIniSection& s : m.sections) {
        out << u'[' + s.name + u']';
        std::stable_sort(s.entries.begin(), s.entries.end(), byKey);
        for (const TIniEntry& e : s.entries) out << e.key + u'=' + e.value;
    }
    return out;
}

TEntryKind KindOf(const QString& section, const QString& key, const QString& value, const TCatalog& catalog)
{
    const QString upper = (key + u'=' + value).toUpper();
    // Key and value are searched together, before any catalog, so "DataPath=1" is a folder even
    // with a catalog, and a value containing "pfad" in any case makes its entry a folder too.
    if (upper.contains(QLatin1String("PATH")) || upper.contains(QLatin1String("DATABASE")) ||
        upper.contains(QLatin1String("PFAD")))
        return TEntryKind::Dir;
    if (catalog.Exists(catalog.NameFor(section, key))) return TEntryKind::List;
    // Checked in this order: "5" is a number, "Ja" a yes/no, anything else plain text.
    if (IsIntegerText(value)) return TEntryKind::Spin;
    if (IsYesNoText(value)) return TEntryKind::Toggle;
    return TEntryKind::Edit;
}

bool IsSerialPortKey(const QString& section, const QString& key)
{
    return key.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0 &&
           (section.compare(QLatin1String("MESSGERAET"), Qt::CaseInsensitive) == 0 ||
            section.compare(QLatin1String("BEDIENPANEL"), Qt::CaseInsensitive) == 0);
}

namespace {

// The serial lines' ports are picked from the ports the system has, beside the one named.
bool IsPortEntry(const QString& section, const QString& key, const TCatalog& catalog)
{
    // A catalog for the entry wins over the port list.
    return IsSerialPortKey(section, key) && !catalog.Exists(catalog.NameFor(section, key));
}

}  // namespace

QString EntryNode(const QString& section, const TIniEntry& e, const TCatalog& catalog)
{
    if (IsPortEntry(section, e.key, catalog)) {
        QStringList ports = PortLocations(AvailablePorts());
        // The current value is put first when the system does not list it, so a port not plugged
        // in stays selectable and is kept.
        if (!ports.contains(e.value)) ports.prepend(e.value);
        return EntryText(e.key, TEntryKind::List, e.value, ports);
    }
    const TEntryKind kind = KindOf(section, e.key, e.value, catalog);
    if (kind != TEntryKind::List) return EntryText(e.key, kind, e.value);
    const QString name = catalog.NameFor(section, e.key);
    // The node shows the catalog's display text for the stored value, with the catalog's items as
    // props.
    return EntryText(e.key, kind, catalog.Display(name, e.value), catalog.Items(name));
}

QString StoredValue(const QString& section, const QString& text, const TCatalog& catalog)
{
    const QString shown = NodeShown(text);
    if (NodeKind(text) != TEntryKind::List) return shown;
    const QString name = catalog.NameFor(section, NodeKey(text));
    // Port lists and lists whose catalog no longer exists keep the shown text as the value.
    return catalog.Exists(name) ? catalog.Value(name, shown) : shown;
}

void SortTree(TParamTree& tree)
{
    auto byKey = [](const TParamNode& a, const TParamNode& b) { return less(NodeKey(a.text), NodeKey(b.text)); };
    // Entries that stand before any section stay before the first section.
    std::stable_sort(tree.begin(), tree.end(), [&](const TParamNode& a, const TParamNode& b) {
        const bool sa = IsSection(a.text), sb = IsSection(b.text);
        // An entry sorts before a section; two sections by name, two entries by key.
        if (sa != sb) return !sa;
        return sa ? less(SectionName(a.text), SectionName(b.text)) : byKey(a, b);
    });
    // Children are sorted within their own section; top-level entries have none.
    for (TParamNode& n : tree) std::stable_sort(n.children.begin(), n.children.end(), byKey);
}

TParamTree BuildTree(const QStringList& lines, const TCatalog& catalog)
{
    const TIniModel m = ParseIniLines(lines);
    TParamTree tree;
    // Entries before the first section become top-level nodes and are passed an empty section
    // name.
    for (const TIniEntry& e : m.top) tree.push_back({EntryNode(QString(), e, catalog), {}});
    for (const TIniSection& s : m.sections) {
        TParamNode node{SectionText(s.name), {}};
        for (const TIniEntry& e : s.entries) node.children.push_back({EntryNode(s.name, e, catalog), {}});
        tree.push_back(std::move(node));
    }
    SortTree(tree);
    return tree;
}

QStringList BuildLines(const TParamTree& tree, const TCatalog& catalog)
{
    QStringList out;
    auto entry = [&](const QString& section, const QString& text) {
        const QString key = NodeKey(text);
        // A node whose key is empty writes no line.
        if (!key.isEmpty()) out << key + u'=' + StoredValue(section, text, catalog);
    };
    // All top-level entries are written before the first section, whatever their place in the
    // tree, since any line after a section header would belong to that section.
    for (const TParamNode& n : tree)
        if (!IsSection(n.text)) entry(QString(), n.text);
    for (const TParamNode& n : tree) {
        if (!IsSection(n.text)) continue;
        const QString name = SectionName(n.text);
        out << u'[' + name + u']';
        for (const TParamNode& c : n.children) entry(name, c.text);
    }
    return out;
}

TIniModel ApplyChanges(TIniModel current, const TIniModel& before, const TIniModel& after)
{
    auto apply = [](std::vector<TIniEntry>& into, const std::vector<TIniEntry>& was, const std::vector<TIniEntry>& now) {
        // Keys the operator removed are erased from current, if still there.
        for (const TIniEntry& e : was)
            if (findNamed(now, e.key, keyOf) == now.end()) {
                auto it = findNamed(into, e.key, keyOf);
                if (it != into.end()) into.erase(it);
            }
        for (const TIniEntry& e : now) {
            auto old = findNamed(was, e.key, keyOf);
            // Unchanged entries are skipped, so a value written into current meanwhile stays.
            // Example: before A=1, after A=2, current A=1 and B=5 gives A=2, B=5; had the operator
            // left A=1 while current held A=3, A stays 3.
            if (old != was.end() && old->value == e.value) continue;
            auto it = findNamed(into, e.key, keyOf);
            if (it == into.end()) into.push_back(e);
            else it->value = e.value;
        }
    };
    apply(current.top, before.top, after.top);
    // A section the operator removed goes with all its entries, including ones written meanwhile.
    for (const TIniSection& s : before.sections)
        if (findNamed(after.sections, s.name, nameOf) == after.sections.end()) {
            auto it = findNamed(current.sections, s.name, nameOf);
            if (it != current.sections.end()) current.sections.erase(it);
        }
    // A section new in after has no earlier entries, so every one of its entries is set.
    static const std::vector<TIniEntry> none;
    for (const TIniSection& s : after.sections) {
        auto was = findNamed(before.sections, s.name, nameOf);
        auto into = findNamed(current.sections, s.name, nameOf);
        if (into == current.sections.end()) {
            current.sections.push_back({s.name, {}});
            // push_back may move the sections, so the iterator is taken afresh from end().
            into = current.sections.end() - 1;
        }
        apply(into->entries, was == before.sections.end() ? none : was->entries, s.entries);
    }
    return current;
}

}  // namespace orvex::params
