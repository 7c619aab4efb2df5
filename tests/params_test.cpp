// The parameter tree's rules without a window: the editor each value gets, the text
// written back (sorted, unchanged where untouched), catalogs with stored values, and
// the operator's changes applied to an INI that changed meanwhile.
#include "Catalog.h"
#include "ParamMarkup.h"
#include "ParamTree.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvex;
using namespace orvex::params;

namespace {

// The entry node of `key` in the tree built from `lines`.
QString nodeOf(const TParamTree& tree, const QString& section, const QString& key)
{
    for (const TParamNode& n : tree) {
        if (!IsSection(n.text)) {
            if (section.isEmpty() && NodeKey(n.text) == key) return n.text;
            continue;
        }
        if (SectionName(n.text) != section) continue;
        for (const TParamNode& c : n.children)
            if (NodeKey(c.text) == key) return c.text;
    }
    return {};
}

IniFile catalogFile(const QByteArray& text)
{
    IniFile f;
    f.loadBytes(text);
    return f;
}

}  // namespace

TEST(ParamTree, EditorOfEachValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Zahl=12", "SPIN"},          {"Neg=-5", "SPIN"},      {"Plus=+7", "SPIN"},
        {"Lang=12345678901234567890", "SPIN"},                   {"Komma=1.5", "EDIT"},
        {"Strich=-", "EDIT"},         {"Bereich=1-2", "EDIT"}, {"Leer=", "EDIT"},
        {"Schalter=Nein", "TOGGLE"},  {"Wahr=TRUE", "TOGGLE"}, {"Aus=false", "TOGGLE"},
        {"Kopfadresse=C:/x", "DIR"},  {"Ziel=D:/Datenpfad", "DIR"}, {"Text=Probe", "EDIT"},
    };
    const TCatalog catalog(nullptr);
    for (auto [line, cls] : cases) {
        const TParamTree tree = BuildTree({"[S]", line}, catalog);
        const QString key = QString(line).section('=', 0, 0);
        EXPECT_EQ(NodeClass(nodeOf(tree, "S", key)), cls) << line;
    }
    // A click on a yes/no value.
    for (auto [from, to] : {std::pair{"Nein", "Ja"}, std::pair{"TRUE", "Nein"}, std::pair{"false", "Ja"}, std::pair{"Ja", "Nein"}})
        EXPECT_EQ(Toggled(from), to) << from;
}

TEST(ParamTree, LinesWrittenBack)
{
    const TCatalog catalog(nullptr);
    // Sorted sections and keys, "?" for empty and back, values with mark-up characters
    // unchanged, lines without "=" dropped, entries before any section kept first.
    const QStringList in = {"Vorne=1", "[Zeta]", "b=2", "a=1", "kein Eintrag", "=ohneSchluessel", "[Alpha]",
                            "Leer=", "Spitz=a<b>c", "Und=x&amp;y", "Quote=\"q\"", "Frage=?", "Pipe=a|b", "Ent=&quot;"};
    const TParamTree tree = BuildTree(in, catalog);
    EXPECT_EQ(NodeShown(nodeOf(tree, "Alpha", "Leer")), QString());
    EXPECT_TRUE(nodeOf(tree, "Alpha", "Leer").contains(">?</A>"));
    EXPECT_EQ(BuildLines(tree, catalog),
              QStringList({"Vorne=1", "[Alpha]", "Ent=&quot;", "Frage=?", "Leer=", "Pipe=a|b", "Quote=\"q\"", "Spitz=a<b>c",
                           "Und=x&amp;y", "[Zeta]", "a=1", "b=2"}));
    // A value edited in place to a text with mark-up characters.
    TParamTree edited = tree;
    for (TParamNode& n : edited)
        for (TParamNode& c : n.children)
            if (NodeKey(c.text) == "a") c.text = ReplaceNodeValue(c.text, "<&\">?");
    EXPECT_TRUE(BuildLines(edited, catalog).contains("a=<&\">?"));
}

TEST(ParamTree, CatalogsShowTextsAndStoreValues)
{
    IniFile file = catalogFile("[KAT_COM.Port]\r\nStrings=COM 1,COM 2\r\nValues=1,2\r\nBaud=9600,19200\r\n"
                               "[KAT_Modus]\r\nStrings=Langsam,Schnell\r\n");
    const TCatalog catalog(&file);
    const TParamTree tree = BuildTree({"[COM]", "Port=2", "Baud=9600", "Modus=Schnell", "[Anderes]", "Port=2"}, catalog);
    const QString port = nodeOf(tree, "COM", "Port");
    EXPECT_EQ(NodeClass(port), "List");
    EXPECT_EQ(NodeShown(port), "COM 2");
    EXPECT_EQ(NodeProps(port), QStringList({"COM 1", "COM 2"}));
    // KAT_<key> when there is no KAT_<section>.<key>; a Port elsewhere is no list.
    EXPECT_EQ(NodeClass(nodeOf(tree, "COM", "Modus")), "List");
    EXPECT_EQ(NodeClass(nodeOf(tree, "Anderes", "Port")), "SPIN");

    // Choosing "COM 1" writes the value.
    TParamTree chosen = tree;
    for (TParamNode& n : chosen)
        for (TParamNode& c : n.children)
            if (NodeKey(c.text) == "Port" && SectionName(n.text) == "COM") c.text = ReplaceNodeValue(c.text, "COM 1");
    EXPECT_TRUE(BuildLines(chosen, catalog).contains("Port=1"));
    // "Bearbeiten als Text" shows the stored value and writes what is typed.
    const QString asText = EntryText("Port", TEntryKind::Text, StoredValue("COM", port, catalog));
    EXPECT_EQ(NodeShown(asText), "2");
    EXPECT_EQ(StoredValue("COM", asText, catalog), "2");

    // Linked values, never Strings or Values.
    EXPECT_EQ(catalog.LinkedKeys("COM.Port"), QStringList({"Baud"}));
    EXPECT_EQ(catalog.LinkedValue("COM.Port", "COM 2", "Baud"), "19200");
    EXPECT_EQ(catalog.LinkedValue("COM.Port", "COM 9", "Baud"), QString());

    // The catalog editor's lines replace the section: a removed line is gone.
    TCatalog writable(&file);
    QStringList lines = writable.Lines("COM.Port");
    EXPECT_EQ(lines.first(), "[KAT_COM.Port]");
    lines.removeAll("Baud=9600,19200");
    writable.SetLines("COM.Port", lines);
    EXPECT_TRUE(writable.LinkedKeys("COM.Port").isEmpty());
    writable.SetLines("COM.Port", {"[KAT_COM.Port]"});
    EXPECT_FALSE(writable.Exists("COM.Port"));
}

TEST(ParamTree, ChangesAppliedToTheIniAsItStandsNow)
{
    const QStringList before = {"[Programm]", "LetzteVersuchsNr=3", "Titeleingeben=Ja", "Alt=1", "[Weg]", "x=1"};
    const QStringList after = {"[Programm]", "LetzteVersuchsNr=3", "Titeleingeben=Nein", "Neu=5", "[Dazu]", "y=2"};
    // Meanwhile a save wrote the running number, and a key was added elsewhere.
    const QStringList now = {"[Programm]", "LetzteVersuchsNr=4", "Titeleingeben=Ja", "Alt=1", "[Weg]", "x=1",
                             "[Fremd]", "z=9"};
    const QStringList result = ModelLines(ApplyChanges(ParseIniLines(now), ParseIniLines(before), ParseIniLines(after)));
    EXPECT_EQ(result, QStringList({"[Dazu]", "y=2", "[Fremd]", "z=9", "[Programm]", "LetzteVersuchsNr=4", "Neu=5",
                                   "Titeleingeben=Nein"}));
}
