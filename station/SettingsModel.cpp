/*
 * Reads the operator, window and measurement settings from the "PROGRAMM", "ADCSetup" and
 * "Threads" sections of the configuration, falling back to built-in defaults. It also holds the
 * helpers these settings rely on: bounded knob values, packed colours and clamped list lookup.
 * Each selectable list has its configuration key and shipped text in kDefaultLists. A list is read
 * before the knob bound to it, because the knob's Max comes from the list size. Options() returns
 * one instance shared by every caller.
 */
#include "SettingsModel.h"

#include "Config.h"
#include "SettingsCheck.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QDate>

namespace orvex {
namespace {

const QString P = QStringLiteral("PROGRAMM");
const QString T = QStringLiteral("Threads");

QColor readColor(const char* key, int def) { return ColorFromInt(IniReadInteger(P, QLatin1String(key), def)); }
bool readBool(const char* key, bool def) { return IniReadBool(P, QLatin1String(key), def); }
int readInt(const char* key, int def) { return IniReadInteger(P, QLatin1String(key), def); }

// The row index matches readList(which) and TSettingList: 0 current ranges, 1 voltage ranges, 2
// rates, 3 elements. Column 0 holds the configuration key, column 1 the shipped quoted list.
const char* const kDefaultLists[4][2] = {
    {"Strombereiche", "\"10 µA\",\"20 µA\",\"50 µA\",\"100 µA\",\"200 µA\",\"500 µA\",\"1 mA\",\"2 mA\",\"5 mA\",\"10 mA\","
                      "\"20 mA\",\"50 mA\",\"100 mA\""},
    {"Spannungsbereiche", "\"200 V\",\"500 V\",\"1 kV\",\"2 kV\",\"5 kV\",\"10 kV\""},
    {"Messraten", "\"1 aus 1\",\"1 aus 2\",\"1 aus 3\",\"1 aus 4\",\"1 aus 5\",\"1 aus 6\",\"1 aus 7\",\"1 aus 8\","
                  "\"1 aus 9\",\"1 aus 10\",\"Single\""},
    {"MessElemente", "\"Aus\",\"1 +\",\"1 -\",\"2 +\",\"2 -\",\" ~ \""},
};

// The instrument's errors by the digit of "ZE<d>".
const char* const kErrorTexts[10] = {"unbekannter Fehler", "Sicherheitsschleife unterbrochen",
                                     "Fehlerstromerkennung ausgelöst", "", "Kommunikationsfehler", "",
                                     "Stelltrafo zurückfahren", "", "", ""};

QStringList readList(int which)
{
    const QString def = QString::fromUtf8(kDefaultLists[which][1]);
    QStringList items = QuotedListToLines(IniReadString(P, QLatin1String(kDefaultLists[which][0]), def));
    // A stored list that yields no entries falls back to the shipped entries.
    if (items.isEmpty()) items = QuotedListToLines(def);
    return items;
}

// A list-bound setting: Max from the list, Min fixed 0, Value as stored.
void readListSetting(TDigiPoti& poti, const QStringList& list, const char* key)
{
    // Value is taken as stored, without a check against Max. ListEntry clamps the index when the
    // entry is read, and Change clamps on the next turn.
    poti.Max = int(list.size()) - 1;
    poti.Min = 0;
    poti.Value = readInt(key, 0);
}

// A display time or duration must be positive; otherwise the default.
int positive(const QString& section, const char* key, int value, int def)
{
    // CheckSetting receives value > 0 as its test and def as its fallback.
    return CheckSetting(section, QLatin1String(key), value, value > 0, def);
}

// Only the maximum is checked (it must not be below 0); the minimum and the value are used as
// read.
void readBounded(TDigiPoti& poti, const char* maxKey, int max, const char* minKey, int min, const char* key, int value)
{
    const int m = readInt(maxKey, max);
    poti.Max = CheckSetting(P, QLatin1String(maxKey), m, m >= 0, max);
    poti.Min = readInt(minKey, min);
    poti.Value = readInt(key, value);
}

}  // namespace

void TDigiPoti::Change(int delta)
{
    // In 64 bits: a stored value near the integer limit plus a turn must not wrap round.
    const long long n = static_cast<long long>(Value) + delta;
    // The lower bound is 0, not Min. Example: Value 98, Max 100, delta 5 gives 103, which is above
    // Max, so 100. Value 2, delta -5 gives -3, so 0.
    Value = n > Max || n < 0 ? (delta > 0 ? Max : 0) : static_cast<int>(n);
}

// Red is the low byte, then green, then blue; the top byte is ignored. Example: 255 gives red 255,
// and 65280 gives green 255. ColorToInt packs the same way back.
QColor ColorFromInt(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
int ColorToInt(const QColor& c) { return c.blue() * 65536 + c.green() * 256 + c.red(); }

// An empty list gives an empty string. Any other index is clamped, so -1 gives the first entry and
// an index past the end gives the last.
QString ListEntry(const QStringList& list, int index)
{
    if (list.isEmpty()) return {};
    return list[std::clamp<qsizetype>(index, 0, list.size() - 1)];
}

QStringList ShippedList(TSettingList which)
{
    return QuotedListToLines(QString::fromUtf8(kDefaultLists[int(which)][1]));
}

QString ShownListEntry(const QStringList& list, TSettingList which, int index)
{
    const QString entry = ListEntry(list, index);
    // Only an unchanged shipped list is translated; an edited list is shown as written.
    return list == ShippedList(which) ? TranslateShipped(entry, entry) : entry;
}

QString ShippedErrorText(int digit) { return digit >= 0 && digit < 10 ? QString::fromUtf8(kErrorTexts[digit]) : QString(); }

TMeasurementOptions& Options()
{
    // A function-local static: one instance, built on the first call.
    static TMeasurementOptions options;
    return options;
}

TMeasurementOptions LoadMeasurementSettings()
{
    TMeasurementOptions o;
    o.MAxMethode = readInt("MAxMethode", 2);
    readBool("KennliniemitPunkten", true);
    o.HelligkeitMaximal = ClampSetting(P, QStringLiteral("HelligkeitMaximal"), readInt("HelligkeitMaximal", 127), 0, 255);
    o.Helligkeitverwenden = readBool("Helligkeitverwenden", true);
    o.FarbeDCansteigend = readColor("FarbeDCansteigend", 65280);
    o.FarbeDCabfallend = readColor("FarbeDCabfallend", 16776960);
    o.FarbeAC = readColor("FarbeAC", 65280);
    o.FarbeGrenzwerte = readColor("FarbeGrenzwerte", 255);
    o.FehlerAnzeigezeitMs = positive(P, "FehlerAnzeigezeitMs", readInt("FehlerAnzeigezeitMs", 1000), 1000);
    o.DateiAutomatik = readBool("DateiAutomatik", true);
    o.Titeleingeben = readBool("Titeleingeben", true);
    const QString A = QStringLiteral("ADCSetup");
    // The value must first be positive (otherwise 11 ms is used) and is then clamped to 1..1000;
    // ZeitACms does the same with 21.
    o.ZeitDCms = ClampSetting(A, QStringLiteral("ZeitDCms"), positive(A, "ZeitDCms", IniReadInteger(A, QStringLiteral("ZeitDCms"), 11), 11), 1, 1000);
    o.ZeitACms = ClampSetting(A, QStringLiteral("ZeitACms"), positive(A, "ZeitACms", IniReadInteger(A, QStringLiteral("ZeitACms"), 21), 21), 1, 1000);
    o.SpeichernalsJpg = readBool("SpeichernalsJpg", true);
    o.FarbeSkalaX = readColor("FarbeSkalaX", 16776960);
    o.FarbeSkalay = readColor("FarbeSkalay", 255);
    o.SpeichernletztesBild = readBool("SpeichernletztesBild", true);
    o.SpeichernalsXLS = readBool("SpeichernalsXLS", true);
    o.SpeichernalsCRV = readBool("SpeichernalsCRV", true);
    o.SpeichernalsCSV = readBool("SpeichernalsCSV", true);
    o.KennlinieAnzeigen = readBool("KennlinieAnzeigen", true);
    o.PDFBericht = readBool("PDFBericht", true);
    o.FarbeScopepanel = readColor("FarbeScopepanel", 0);
    o.Farbescope = readColor("Farbescope", 8421504);
    o.FarbeGrid = readColor("FarbeGrid", 32768);
    o.FarbeKennlinie = readColor("FarbeKennlinie", 65535);
    o.ProgPriority = IniReadInteger(T, QStringLiteral("ProgPriority"), 6);
    o.ScanPriority = IniReadInteger(T, QStringLiteral("ScanPriority"), 6);
    o.ProgAffinityf = IniReadInteger(T, QStringLiteral("ProgAffinityf"), 3);
    o.ScanAffinity = IniReadInteger(T, QStringLiteral("ScanAffinity"), 3);
    // At most a second: a thread that sleeps longer would not see a trip in time.
    o.Delayafterscan = ClampSetting(T, QStringLiteral("Delayafterscan"), IniReadInteger(T, QStringLiteral("Delayafterscan"), 100), 0, 1000000);
    o.StoponClick = readBool("StoponClick", true);
    readBool("Hochkommaverwenden", false);
    // The keys ECode0 to ECode9 override the shipped text for the same digit.
    for (int d = 0; d < 10; ++d)
        o.Fehlertexte[d] = IniReadString(P, QStringLiteral("ECode") + QString::number(d), ShippedErrorText(d));
    return o;
}

TWindowOptions LoadWindowOptions(const QString& datapath)
{
    TWindowOptions w;
    // The split is at the last slash of either kind. Example: "D:/data/probe" gives folder
    // "D:/data" and header "probe", with the header cut to 30 characters. Without a slash, both
    // keep their defaults.
    const QString last = TrimControl(IniReadString(
        P, QStringLiteral("LetzterVersuchsPfad"), datapath + u'/' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const qsizetype cut = std::max(last.lastIndexOf(u'/'), last.lastIndexOf(u'\\'));
    if (cut >= 0) {
        w.Testpfad = last.left(cut);
        w.Testheader = last.mid(cut + 1, 30);
    }
    w.LfdNr = readInt("LetzteVersuchsNr", 1);
    w.AllePunktemalen = readBool("AllePunktemalen", true);
    w.MausbeimMessen = readBool("MausbeimMessen", true);
    w.Excelautomatisch = readBool("Excelautomatisch", false);
    w.FTastenbelegung = readInt("FTastenbelegung", 4);
    w.ZeigeADCStatus = readBool("ZeigeADCStatus", false);
    // Read with a QString key because readBool wraps its key in QLatin1String, which would read
    // the UTF-8 bytes of "Ü" as two Latin-1 characters.
    w.FragenBeimUeberschreiben = IniReadBool(P, QStringLiteral("FragenBeimÜberschreiben"), true);
    return w;
}

TOperatorSettings LoadOperatorSettings()
{
    TOperatorSettings s;
    s.AAktiv = readInt("AAktiv", 1);
    s.Strombereiche = readList(0);
    readListSetting(s.Strombereich, s.Strombereiche, "Strombereich");
    readBounded(s.StromLimit, "Stromlimitmax", 100, "Stromlimitmin", 0, "StromLimit", 80);
    s.BAktiv = readInt("BAktiv", 1);
    s.Spannungsbereiche = readList(1);
    readListSetting(s.SpannungsBereich, s.Spannungsbereiche, "SpannungsBereich");
    readBounded(s.SpannungsLimit, "Spannungslimitmax", 100, "Spannungslimitmin", 0, "SpannungsLimit", 80);
    s.CAktiv = readInt("CAktiv", 1);
    s.Messraten = readList(2);
    readListSetting(s.Messrate, s.Messraten, "Messrate");
    s.MessElemente = readList(3);
    readListSetting(s.MessElement, s.MessElemente, "MessElement");
    s.DAktiv = readInt("DAktiv", 1);
    // Defaults: manual setpoint 25 in 10..1000, start value 10 in 5..1000, step width 10 in
    // 1..100.
    readBounded(s.SpannungsSollwertManuell, "SpannungsSollwertManuellMax", 1000, "SpannungsSollwertManuellMin", 10,
                "SpannungsSollwertManuell", 25);
    readBounded(s.SpannungsStartwert, "SpannungsStartwertMax", 1000, "SpannungsStartwertMin", 5, "SpannungsStartwert", 10);
    readBounded(s.SpannungsSchrittweite, "SpannungsSchrittweiteMax", 100, "SpannungsSchrittweiteMin", 1,
                "SpannungsSchrittweite", 10);
    return s;
}

}  // namespace orvex
