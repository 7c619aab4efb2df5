// Translation: the keys of texts, the lookup in the language file, collecting what is
// missing, the languages offered, and every text the program translates has its key in
// the English file it ships.
#include "Ansi.h"
#include "TempStation.h"
#include "Translate.h"

#include "QtPrinters.h"
#include "SourceTexts.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvex;

TEST(Translate, MakeIdentifier)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Speichere Kennlinie als CSV", "SPEICHEREKENNLINIEALSCSV"},
        {"Dateiname für diesen Test", "DATEINAMEFUERDIESENTEST"},
        {"<BR>existiert bereits. Überschreiben ?", "EXISTIERTBEREITSUEBERSCHREIBEN_FZ_"},
        {"Wählen Sie ein Messelement aus !", "WAEHLENSIEEINMESSELEMENTAUS"},
        {"Test  : ", "TEST"},
        {"Test : ", "TEST"},
        {"µA", "_MUE_A"},
        {"€", "_EUR_"},
        {"é", ""},
        {"a>b<c", "A_GR_B"},
        {"a<b", "A_KL_B"},
        {"eins<BR>zwei", "EINSZWEI"},
        {"$%&()*/?@[]{}", "_DOL__PR__UND__KA__KZ__AST__DIV__FZ__AT__AA__AZ__SA__SZ_"},
        {"Größe_1", "GROESSE_1"},
    };
    for (auto [text, key] : cases) EXPECT_EQ(MakeIdentifier(QString::fromUtf8(text)), QString::fromUtf8(key)) << text;
}

TEST(Translate, LookupCollectAndLanguages)
{
    TempStation station;
    const QString dir = station.dir.path() + "/Resource";
    // A file already there is never overwritten by the shipped one.
    QDir().mkpath(dir);
    TempStation::write(dir + "/1033.lng", "[Global]\r\nWAEHLENSIEEINMESSELEMENTAUS=Choose an element!\r\n");
    TempStation::write(dir + "/native.lng", "");
    TempStation::write(dir + "/9999.lng", "");
    SetLanguageDirectory(dir);
    EXPECT_TRUE(QFile::exists(dir + "/1031.lng"));
    EXPECT_TRUE(TempStation::read(dir + "/1033.lng").contains("Choose an element!"));

    ApplyLanguage(1033);
    EXPECT_EQ(CurrentLanguage(), 1033);
    EXPECT_EQ(TranslateText(QString::fromUtf8("Wählen Sie ein Messelement aus !")), "Choose an element!");
    // Missing: the German text stands and is collected under its key.
    EXPECT_EQ(TranslateText(QString::fromUtf8("Neuer Text für später")), QString::fromUtf8("Neuer Text für später"));
    SaveCollectedTexts();
    EXPECT_TRUE(FromAnsi(TempStation::read(dir + "/1033.lng")).contains(QString::fromUtf8("NEUERTEXTFUERSPAETER=Neuer Text für später\r\n")));

    ApplyLanguage(1031);
    EXPECT_EQ(TranslateText(QStringLiteral("Wählen Sie ein Messelement aus !")), QStringLiteral("Wählen Sie ein Messelement aus !"));
    SaveCollectedTexts();
    EXPECT_TRUE(TempStation::read(dir + "/1031.lng").contains("WAEHLENSIEEINMESSELEMENTAUS="));

    ApplyLanguage(0);  // "Native": the program's own German texts at once
    EXPECT_EQ(CurrentLanguage(), 0);
    EXPECT_EQ(TranslateText(QStringLiteral("Ende")), "Ende");

    EXPECT_EQ(CharsetOfLanguage(1031), 0);
    EXPECT_EQ(CharsetOfLanguage(1049), 204);
    EXPECT_EQ(CharsetOfLanguage(1032), 161);
    EXPECT_EQ(CharsetOfLanguage(4242), 0);
    EXPECT_TRUE(ChartSpeaks(1033) && ChartSpeaks(1049) && !ChartSpeaks(1032) && !ChartSpeaks(1031) && !ChartSpeaks(0));

    // One row per file, in the files' order: 1031, 1033, 9999 (unknown: empty), native.
    const QList<TLanguageRow> rows = LanguageRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].lcid, 1031);
    EXPECT_EQ(rows[0].abbreviation, "DEU");
    EXPECT_EQ(rows[0].codePage, "1252");
    EXPECT_EQ(rows[0].charset, "0");
    EXPECT_EQ(rows[0].currency, QString::fromUtf8("€"));
    EXPECT_EQ(rows[1].abbreviation, "ENU");
    EXPECT_EQ(rows[2].lcid, 0);
    EXPECT_TRUE(rows[2].name.isEmpty());
    EXPECT_EQ(rows[3].name, "Native");
    EXPECT_EQ(rows[3].lcid, 0);
    ApplyLanguage(1031);
}

// Texts of the configuration: translated while they are as shipped, as written once the
// operator changed them; texts of figures alone never looked up. A text already on
// screen is shown anew in the language in force, its name or figures kept.
TEST(Translate, ShippedOwnAndAgain)
{
    TempStation station;
    SetLanguageDirectory(station.dir.path() + "/Resource");
    ApplyLanguage(1031);
    const QString shownGerman = TranslateText(QStringLiteral("Ungültiger Bereich vom Messgerät: ")) + "VR9";
    ApplyLanguage(1033);
    const struct {
        const char *text, *shipped, *shown;
    } cases[] = {
        {"1 aus 1", "1 aus 1", "1 of 1"},
        {"Aus", "Aus", "Off"},
        {"1 aus 1", "1 aus 2", "1 aus 1"},   // the operator's own list
        {"Stelltrafo zurückfahren", "Stelltrafo zurückfahren", "Turn the variable transformer back"},
        {"Trafo zurück!", "Stelltrafo zurückfahren", "Trafo zurück!"},
        {"1 +", "1 +", "1 +"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateShipped(QString::fromUtf8(c.text), QString::fromUtf8(c.shipped)), QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(TranslateAgain(shownGerman), "Invalid range from the instrument: VR9");
    EXPECT_EQ(TranslateAgain("A&B<i>x"), "A&B<i>x");
    ApplyLanguage(1031);
}

// The shipped English file has a key for every text literal the program passes to
// TranslateText, and for every window text it looks up.
TEST(Translate, ShippedEnglishCoversEveryText)
{
    QFile english(ORVEX_SOURCE_DIR "/frame/languages/1033.lng");
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QSet<QString> global, anywhere;
    QString section;
    for (const QString& line : SplitLines(FromAnsi(english.readAll()))) {
        if (line.startsWith('[')) section = line.mid(1, line.indexOf(']') - 1);
        else if (line.contains('=')) {
            const QString key = line.left(line.indexOf('='));
            anywhere << key;
            if (section == "Global") global << key;
        }
    }
    int seen = 0;
    for (const orvex::testing::TSourceText& t : orvex::testing::SourceTexts(ORVEX_SOURCE_DIR)) {
        const QString key = MakeIdentifier(t.text);
        if (key.isEmpty()) continue;
        ++seen;
        EXPECT_TRUE((t.global ? global : anywhere).contains(key))
            << "no English for \"" << t.text.toStdString() << "\" (" << key.toStdString() << ") in " << t.file.toStdString();
    }
    EXPECT_GT(seen, 50);
}
