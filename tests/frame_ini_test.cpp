#include "Ansi.h"
#include "Config.h"
#include "Hooks.h"
#include "IniFile.h"
#include "Settings.h"
#include "SettingsCheck.h"
#include "TempStation.h"
#include "TextFunctions.h"
#include "UpdateFile.h"

#include "QtPrinters.h"
#include "SmallDisk.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_EQ(ini.lines(), (QStringList{"[Programm]", "HINTDAUER=100", "; comment", "Leer="}));
}

TEST_F(IniFormats, TypedReadsWriteDefaultsBack)
{
    TempStation st("[PROGRAMM]\r\nHintdauer=abc\r\nBreite=80.5\r\nHex=0x10\r\nOhnezahl=\r\nKomma=7.5 V\r\nFlag=x\r\n");
    TakeSettingProblems();
    // A number that does not parse: the default in memory, the text in the file, named once.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(IniReadInteger("Programm", "Hintdauer", 5000), 5000);
        EXPECT_EQ(IniReadInteger("PROGRAMM", "Breite", 80), 80);
        EXPECT_EQ(IniReadInteger("PROGRAMM", "Hex", 3), 3);
    }
    EXPECT_EQ(TakeSettingProblems(), (QStringList{"Ungültige Einstellung Programm/Hintdauer=abc, verwendet wird 5000",
                                                  "Ungültige Einstellung PROGRAMM/Breite=80.5, verwendet wird 80",
                                                  "Ungültige Einstellung PROGRAMM/Hex=0x10, verwendet wird 3"}));
    EXPECT_EQ(IniReadInteger("PROGRAMM", "Ohnezahl", 7), 7);  // empty: as missing, the default written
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
    for (const char* line : {"Hintdauer=abc\r\n", "Breite=80.5\r\n", "Hex=0x10\r\n", "Ohnezahl=7\r\n", "Neu=12\r\n", "Komma=7.5 V\r\n", "Gain=7,5\r\n", "Flag=x\r\n",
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
    EXPECT_EQ(st.text(), "[A]\r\nx=1\r\nWert=3,14\r\nPunkt=2.3\r\nB=false\r\nI=-3\r\n");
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
    // Blanks around "=" belong to neither key nor value; the file keeps the line as written.
    EXPECT_EQ(ini.value("PROGRAMM", "Key"), QString("Value"));
    EXPECT_EQ(ini.value("PROGRAMM", "Pfad"), QString("/x"));
    EXPECT_TRUE(ini.lines().contains("Key= Value"));
    EXPECT_TRUE(ini.lines().contains("Pfad=/x "));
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

// What a hand-edited file holds survives a load, the program's writes and a save:
// each case gives the file, what the program does, and the bytes it must leave.
TEST(IniFile, HandEditedFilesRoundTrip)
{
    struct Case {
        const char* what;
        QByteArray file;
        std::function<void(IniFile&)> act;
        QByteArray expected;
    };
    QByteArray every;  // every byte of Windows-1252 but the line ends
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') every += char(b);
    const Case cases[] = {
        {"a section that appears twice is one section; lines stay where they stood",
         "[PROGRAMM]\r\nA=1\r\n[ADCSetup]\r\nX=2\r\n[Programm]\r\nB=3\r\n[MESSGERAET]\r\nPort=/dev/a\r\n",
         [](IniFile& ini) {
             EXPECT_EQ(ini.value("PROGRAMM", "b"), QString("3"));
             EXPECT_EQ(ini.value("MESSGERAET", "Port"), QString("/dev/a"));
             EXPECT_EQ(ini.sectionValues("PROGRAMM"), (QStringList{"A=1", "B=3"}));
             ini.writeString("PROGRAMM", "B", "4");
             ini.writeString("PROGRAMM", "C", "5");
         },
         "[PROGRAMM]\r\nA=1\r\nC=5\r\n[ADCSetup]\r\nX=2\r\n[Programm]\r\nB=4\r\n[MESSGERAET]\r\nPort=/dev/a\r\n"},
        {"a second block of the instrument keeps its port",
         "[MESSGERAET]\r\nBaudRate=9600\r\n\r\n[BEDIENPANEL]\r\nPort=/p\r\n\r\n[MESSGERAET]\r\nPort=/i\r\n",
         [](IniFile& ini) {
             EXPECT_EQ(ini.value("MESSGERAET", "Port"), QString("/i"));
             ini.writeString("MESSGERAET", "Parity", "None");
         },
         "[MESSGERAET]\r\nBaudRate=9600\r\nParity=None\r\n\r\n[BEDIENPANEL]\r\nPort=/p\r\n\r\n[MESSGERAET]\r\nPort=/i\r\n"},
        {"blanks around = belong to neither key nor value",
         "[PROGRAMM]\r\nKey = Value\r\n  Hintdauer\t=  300 \r\n",
         [](IniFile& ini) {
             EXPECT_EQ(ini.value("PROGRAMM", "Key"), QString("Value"));
             EXPECT_EQ(ini.value("PROGRAMM", "Hintdauer"), QString("300"));
             EXPECT_FALSE(ini.writeString("PROGRAMM", "Hintdauer", "300"));  // same value: line untouched
             ini.writeString("PROGRAMM", "key", "Neu");
         },
         "[PROGRAMM]\r\nkey=Neu\r\n  Hintdauer\t=  300 \r\n"},
        {"a UTF-8 byte-order mark is skipped, the text read as UTF-8, and the file stays UTF-8",
         "\xEF\xBB\xBF[A]\r\nEinheit=\xC2\xB5" "A\r\n",
         [](IniFile& ini) {
             EXPECT_EQ(ini.value("A", "Einheit"), QString::fromUtf8("µA"));
             ini.writeString("A", "Name", QString::fromUtf8("Ω-Prüfling"));  // beyond Windows-1252, yet kept
         },
         "\xEF\xBB\xBF[A]\r\nEinheit=\xC2\xB5" "A\r\nName=\xCE\xA9-Pr\xC3\xBC" "fling\r\n"},
        {"every byte survives, the undefined ones too",
         "; " + every + "\r\n[A]\r\nk=" + every + "\r\n",
         [&every](IniFile& ini) { EXPECT_EQ(ToAnsi(*ini.value("A", "k")), every.mid(every.indexOf('!'))); },
         "; " + every + "\r\n[A]\r\nk=" + every + "\r\n"},
        {"keys and values that would not read back as written are refused",
         "[A]\r\nk=1\r\n",
         [](IniFile& ini) {
             for (const char* key : {"[B]", ";x", "a=b", "a\r\nb", "  "}) EXPECT_FALSE(ini.writeString("A", key, "v")) << key;
             EXPECT_FALSE(ini.writeString("A", "k", "1\r\n[B]"));
             EXPECT_FALSE(ini.writeString("A]", "k", "v"));
             EXPECT_FALSE(ini.writeString("\rA", "k", "v"));
             EXPECT_FALSE(ini.writeString("A", "k", QString::fromUtf8("Ω")));  // a Windows-1252 file cannot hold it
         },
         "[A]\r\nk=1\r\n"},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.loadBytes(c.file);
        c.act(ini);
        EXPECT_EQ(ini.bytes(), c.expected) << c.what;
        IniFile again;  // and it reads back the same
        again.loadBytes(ini.bytes());
        EXPECT_EQ(again.lines(), ini.lines()) << c.what;
    }
}

// Editors may put the UTF-8 mark in front more than once: the section on the first
// line is read at the first load, and a write goes into it, not into a second one.
TEST(IniFile, EveryLeadingByteOrderMarkIsSkipped)
{
    const QByteArray bom("\xEF\xBB\xBF");
    for (int marks = 0; marks <= 4; ++marks) {
        IniFile ini;
        ini.loadBytes(bom.repeated(marks) + "[A]\r\nk=1\r\n");
        EXPECT_EQ(ini.value("A", "k"), QString("1")) << marks;
        ini.writeString("A", "neu", "2");
        EXPECT_EQ(ini.bytes(), bom.repeated(std::min(marks, 1)) + "[A]\r\nk=1\r\nneu=2\r\n") << marks;
        IniFile again;  // the next start reads the same
        again.loadBytes(ini.bytes());
        EXPECT_EQ(again.bytes(), ini.bytes()) << marks;
    }
}

// A write cut short by a kill leaves its temporary file; the next start removes it, but
// not one of a process that still runs (an instance beside, writing the same file) nor
// one written in the last minute (perhaps by another machine sharing the folder).
TEST_F(IniFormats, StartRemovesTemporaryFilesOfAKilledWrite)
{
    TempStation st("[A]\r\nk=1\r\n");
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const struct {
        const char* what;
        pid_t writer;
        int ageSeconds;
        bool removed;
    } cases[] = {{"killed", child, 120, true}, {"still running", getppid(), 120, false}, {"just written", child, 0, false}};
    std::vector<QString> names;
    for (const auto& c : cases) {
        names.push_back(st.config + QString("/.VENDRICK.INI.tmp-%1-%2").arg(c.writer).arg(names.size()));
        TempStation::write(names.back(), "[A]\r\nk=");
        QFile f(names.back());
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(IniLoadAtStart());
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(QFile::exists(names[k]), !cases[k].removed) << cases[k].what;
    EXPECT_EQ(IniReadInteger("A", "k", 0), 1);
    EXPECT_EQ(st.text(), "[A]\r\nk=1\r\n");
}

TEST(UpdateFile, KeysReadingBackAsHeaderOrCommentAreRefused)
{
    IniFile ini;
    ini.loadText("[PROGRAMM]\r\nProjekt=P1\r\n");
    const QStringList refused = ApplyUpdateLines(
        ini, {"REN_KEY PROGRAMM,Projekt,[MESSGERAET]", "REN_KEY PROGRAMM,Projekt,;weg", "[PROGRAMM]", "Neu=1"});
    EXPECT_EQ(refused, (QStringList{"REN_KEY PROGRAMM,Projekt,[MESSGERAET]", "REN_KEY PROGRAMM,Projekt,;weg"}));
    EXPECT_EQ(ini.value("PROGRAMM", "Projekt"), QString("P1"));  // the old key keeps its value
    EXPECT_FALSE(ini.sectionExists("MESSGERAET"));
    EXPECT_EQ(ini.value("PROGRAMM", "Neu"), QString("1"));
}

TEST_F(IniFormats, StartReadsWriteTheFileOnce)
{
    TempStation st("[PROGRAMM]\r\nDa=1\r\n");
    {
        TIniBatch batch;
        for (int k = 0; k < 150; ++k) IniReadInteger("PROGRAMM", QString("Key%1").arg(k), k);
        IniClose();  // the end of the start's own reads: deferred as well
        EXPECT_EQ(st.text(), "[PROGRAMM]\r\nDa=1\r\n");  // nothing written yet
        EXPECT_TRUE(IniPendingWrite());
    }
    EXPECT_FALSE(IniPendingWrite());
    const QString t = st.text();
    EXPECT_TRUE(t.contains("Key0=0\r\n") && t.contains("Key149=149\r\n"));
}

// A full disk: the write fails, the file on disk stays as it was, the operator is told
// once, and the change reaches the file once there is room again.
TEST_F(IniFormats, FullDiskLeavesTheFileAndRetries)
{
    QTemporaryDir dir;
    const SmallDisk disk(dir.path(), "256k");
    if (!disk.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
    const QString config = dir.path() + "/Config", ini = config + "/VENDRICK.INI";
    QDir().mkpath(config);
    TempStation::write(ini, "[PROGRAMM]\r\nStromlimit=80\r\n");
    SetConfigLocation(config, ini);
    QStringList told;
    Hooks().error = [&told](const QString& t) { told << t; };

    TempStation::write(dir.path() + "/filler", QByteArray(300 * 1024, 'x'));  // fills the disk
    IniWriteInteger("PROGRAMM", "Stromlimit", 77);
    IniWriteInteger("PROGRAMM", "Spannungslimit", 60);
    EXPECT_EQ(TempStation::read(ini), "[PROGRAMM]\r\nStromlimit=80\r\n");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("Konfiguration konnte nicht gespeichert werden: ")) << told[0].toStdString();
    EXPECT_EQ(QDir(config).entryList(QDir::Files | QDir::Hidden), QStringList{"VENDRICK.INI"});  // no leftovers
    EXPECT_TRUE(IniPendingWrite());

    QFile::remove(dir.path() + "/filler");
    IniWriteInteger("PROGRAMM", "Stromlimit", 77);  // the next write takes everything along
    EXPECT_EQ(TempStation::read(ini), "[PROGRAMM]\r\nStromlimit=77\r\nSpannungslimit=60\r\n");
    EXPECT_FALSE(IniPendingWrite());
    Hooks().error = nullptr;
    SetConfigLocation({}, {});
}
