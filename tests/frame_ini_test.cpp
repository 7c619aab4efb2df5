#include "Config.h"
#include "IniFile.h"
#include "Settings.h"
#include "TempStation.h"
#include "TextFunctions.h"
#include "UpdateFile.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvex;

namespace {

struct IniFormats : ::testing::Test {
    TextFormats saved = Formats();
    void SetUp() override { Formats() = TextFormats(); }
    void TearDown() override { Formats() = saved; }
};

}  // namespace

TEST(IniFile, MatchesWithoutCaseAndKeepsWritersSpelling)
{
    IniFile ini;
    ini.loadText("[Programm]\r\nHintdauer=100\r\n; comment\r\nLeer=\r\n");
    EXPECT_EQ(ini.value("PROGRAMM", "hintdauer"), QString("100"));
    EXPECT_EQ(ini.value("programm", "Leer"), QString(""));  // present but empty is not missing
    EXPECT_FALSE(ini.value("PROGRAMM", "Fehlt").has_value());
    EXPECT_FALSE(ini.writeString("PROGRAMM", "Hintdauer", "100"));
    EXPECT_TRUE(ini.writeString("PROGRAMM", "HINTDAUER", "100"));
    EXPECT_EQ(ini.lines(), (QStringList{"[Programm]", "HINTDAUER=100", "; comment", "Leer=", ""}));
}

TEST_F(IniFormats, TypedReadsWriteDefaultsBack)
{
    TempStation st("[PROGRAMM]\r\nHintdauer=abc\r\nKomma=7.5 V\r\nFlag=x\r\n");
    EXPECT_EQ(IniReadInteger("Programm", "Hintdauer", 5000), 5000);  // unreadable: default, rewritten
    EXPECT_EQ(IniReadInteger("PROGRAMM", "Neu", 12), 12);
    EXPECT_EQ(IniReadString("PROGRAMM", "Leer", ""), "");            // empty default: nothing written
    EXPECT_DOUBLE_EQ(IniReadFloat("PROGRAMM", "Komma", 1.0), 7.5);   // text stays as it is
    EXPECT_DOUBLE_EQ(IniReadFloat("PROGRAMM", "Gain", 7.5), 7.5);
    EXPECT_FALSE(IniReadBool("PROGRAMM", "Flag", true));             // not a true word: false, text stays
    EXPECT_TRUE(IniReadBool("PROGRAMM", "Vor", true));
    Formats().localizedBoolean = true;
    EXPECT_TRUE(IniReadBool("PROGRAMM", "Nach", true));
    EXPECT_EQ(IniReadRect("PROGRAMM", "Rect", {1, 2, 3, 4}), (IniRect{1, 2, 3, 4}));
    IniWriteString("PROGRAMM", "Rect", "5,x,7");
    EXPECT_EQ(IniReadRect("PROGRAMM", "Rect", {1, 2, 3, 4}), (IniRect{5, 0, 7, 0}));

    const QString t = st.text();
    for (const char* line : {"Hintdauer=5000\r\n", "Neu=12\r\n", "Komma=7.5 V\r\n", "Gain=7,5\r\n", "Flag=x\r\n",
                             "Vor=true\r\n", "Nach=ja\r\n", "Rect=5,x,7\r\n"})
        EXPECT_TRUE(t.contains(line)) << line << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Leer"));
    EXPECT_EQ(SettingsTable().at("PROGRAMM.Hintdauer").toInt(), 5000);
}

TEST_F(IniFormats, ExpandedDefaultWithMacroIsNotWrittenBack)
{
    TempStation st;
    RegisterSetting("PATH.AppPath", "/station");
    EXPECT_EQ(IniReadExpanded("PATH", "Logo", "$APPPATH/logo.bmp"), "/station/logo.bmp");
    EXPECT_FALSE(st.text().contains("Logo"));
}

TEST_F(IniFormats, WritesUseTheDecimalMarkAndReplaceTheFileWhole)
{
    TempStation st("[A]\r\nx=1\r\n");
    IniWriteFloat("a", "Wert", 2, 3.14159);
    Formats().decimalMark = u'.';
    IniWriteFloat("a", "Punkt", 1, 2.26);
    IniWriteBool("a", "B", false);
    IniWriteInteger("a", "I", -3);
    EXPECT_EQ(st.text(), "[A]\r\nx=1\r\nWert=3,14\r\nPunkt=2.3\r\nB=false\r\nI=-3\r\n\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(st.config).entryList(QDir::Files), QStringList{"VENDRICK.INI"});
}

TEST(UpdateFile, Instructions)
{
    IniFile ini;
    ini.loadText("[PROGRAMM]\r\nFullscreen=ja\r\nProjekt=P1\r\nTestmodus=nein\r\n[ALT]\r\nk=v\r\n");
    ApplyUpdateLines(ini, {
        "  ; comment", "// comment", "Orphan=ignored",
        "[Programm]", "Testmodus=ja",
        "DEL_KEY PROGRAMM ,Fullscreen",       // section keeps its blank: nothing deleted
        "REN_KEY PROGRAMM, Projekt, Projektname",
        "Key = Value",
        "Pfad=/x // Kommentar",
        "del_section ALT",
        "DEL_KEY ,nothing",
        "NoEquals",
        "[Neu",                               // no "]": current section empty, lines ignored
        "Lost=1",
    });
    EXPECT_EQ(ini.value("PROGRAMM", "Testmodus"), QString("ja"));
    EXPECT_EQ(ini.value("PROGRAMM", "Fullscreen"), QString("ja"));
    EXPECT_FALSE(ini.value("PROGRAMM", "Projekt").has_value());
    EXPECT_EQ(ini.value("PROGRAMM", "Projektname"), QString("P1"));
    EXPECT_EQ(ini.value("PROGRAMM", "Key "), QString(" Value"));
    EXPECT_EQ(ini.value("PROGRAMM", "Pfad"), QString("/x "));
    EXPECT_FALSE(ini.sectionExists("ALT"));
    EXPECT_FALSE(ini.value("PROGRAMM", "Lost").has_value());
    EXPECT_FALSE(ini.value("PROGRAMM", "Orphan").has_value());

    ApplyUpdateLines(ini, {"DEL_KEY PROGRAMM,Fullscreen", "REN_KEY PROGRAMM,Fehlt,Neu"});
    EXPECT_FALSE(ini.value("PROGRAMM", "Fullscreen").has_value());
    EXPECT_EQ(ini.value("PROGRAMM", "Neu"), QString(""));  // a missing old key gives an empty value
}

TEST(UpdateFile, AppliedOnceArchivedAndDeleted)
{
    TempStation st("[PROGRAMM]\r\nFullscreen=ja\r\nProjekt=P1\r\n");
    const QByteArray update = "[PROGRAMM]\r\nTestmodus=ja\r\nDEL_KEY PROGRAMM,Fullscreen\r\n";
    TempStation::write(st.config + "/UPDATE.INI", update);
    QDir().mkpath(st.config + "/UPDATES");
    TempStation::write(st.config + "/UPDATES/Update_001.INI", "older");

    EXPECT_EQ(IniReadString("PROGRAMM", "Testmodus", "nein"), "ja");
    EXPECT_FALSE(QFile::exists(st.config + "/UPDATE.INI"));
    EXPECT_EQ(TempStation::read(st.config + "/UPDATES/Update_002.INI"), update);
    EXPECT_FALSE(st.text().contains("Fullscreen"));

    // Dropped in while running: applied at the next access, not before.
    TempStation::write(st.config + "/UPDATE.INI", "[PROGRAMM]\r\nTestmodus=spaet\r\n");
    EXPECT_EQ(IniReadString("PROGRAMM", "Testmodus", "nein"), "spaet");
    EXPECT_TRUE(QFile::exists(st.config + "/UPDATES/Update_003.INI"));
}

TEST(UpdateFile, ArchiveGrowsPast999)
{
    TempStation st;
    QDir().mkpath(st.config + "/UPDATES");
    for (int n = 1; n <= 999; ++n) TempStation::write(st.config + "/UPDATES/Update_" + ZeroPad(n, 3) + ".INI", "x");
    TempStation::write(st.config + "/UPDATE.INI", "[A]\r\nk=1\r\n");
    EXPECT_EQ(IniReadString("A", "k", "0"), "1");
    EXPECT_TRUE(QFile::exists(st.config + "/UPDATES/Update_1000.INI"));
    EXPECT_FALSE(QFile::exists(st.config + "/UPDATE.INI"));
}

TEST(UpdateFile, StoredCompressedIsArchivedExpanded)
{
    // Windows LZ (SZDD) container holding literal runs only: a control byte of eight
    // "literal" bits before every eight bytes.
    const QByteArray plain = "[A]\r\nk=komprimiert\r\n";
    QByteArray szdd("SZDD\x88\xF0\x27\x33\x41\x00", 10);
    const quint32 n = plain.size();
    szdd.append(char(n & 0xFF)).append(char(n >> 8 & 0xFF)).append(char(n >> 16 & 0xFF)).append(char(n >> 24));
    for (qsizetype i = 0; i < plain.size(); i += 8) szdd.append(char(0xFF)).append(plain.mid(i, 8));

    TempStation st;
    TempStation::write(st.config + "/UPDATE.INI", szdd);
    EXPECT_EQ(IniReadString("A", "k", ""), "komprimiert");
    EXPECT_EQ(TempStation::read(st.config + "/UPDATES/Update_001.INI"), plain);
}
