#pragma once
// The measurement settings of the main window: nine bounded operator settings, the
// knob selectors, the four lists, and the options the other windows read.
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>

namespace orvex {

struct TDigiPoti {
    int Max = 0;
    int Min = 0;
    int Value = 0;
    // The change rule: beyond Max or below 0 the value goes to Max when rising, else 0.
    void Change(int delta);
};

struct TOperatorSettings {
    TDigiPoti Strombereich, StromLimit, SpannungsBereich, SpannungsLimit, Messrate, MessElement,
        SpannungsSollwertManuell, SpannungsStartwert, SpannungsSchrittweite;
    int AAktiv = 1, BAktiv = 1, CAktiv = 1, DAktiv = 1;
    QStringList Strombereiche, Spannungsbereiche, Messraten, MessElemente;
};

// Options read at the start of the main window's module.
struct TMeasurementOptions {
    int MAxMethode = 2;
    int HelligkeitMaximal = 127;
    bool Helligkeitverwenden = true;
    QColor FarbeDCansteigend, FarbeDCabfallend, FarbeAC, FarbeGrenzwerte;
    int FehlerAnzeigezeitMs = 1000;
    bool DateiAutomatik = true, Titeleingeben = true;
    int ZeitDCms = 11, ZeitACms = 21;
    bool SpeichernalsJpg = true;
    QColor FarbeSkalaX, FarbeSkalay;
    bool SpeichernletztesBild = true, SpeichernalsXLS = true, SpeichernalsCRV = true, SpeichernalsCSV = true;
    bool KennlinieAnzeigen = true;
    bool PDFBericht = true;  // the test report beside the result files
    QColor FarbeScopepanel, Farbescope, FarbeGrid, FarbeKennlinie;
    int ProgPriority = 6, ScanPriority = 6, ProgAffinityf = 3, ScanAffinity = 3, Delayafterscan = 100;
    bool StoponClick = true;
    std::array<QString, 10> Fehlertexte;
};

// Options of the main window read at its creation.
struct TWindowOptions {
    QString Testpfad, Testheader;
    int LfdNr = 1;
    bool AllePunktemalen = true, MausbeimMessen = true, Excelautomatisch = false;
    int FTastenbelegung = 4;
    bool ZeigeADCStatus = false, FragenBeimUeberschreiben = true;
};

TMeasurementOptions LoadMeasurementSettings();
TMeasurementOptions& Options();
TWindowOptions LoadWindowOptions(const QString& datapath);
// Knob selectors, lists and the nine settings. An empty list falls back to its
// default list so that the panel always has an entry to show.
TOperatorSettings LoadOperatorSettings();

// Colours are stored as blue * 65536 + green * 256 + red.
QColor ColorFromInt(int value);
int ColorToInt(const QColor& c);

// The list entry for an index; an index outside the list shows the nearest entry.
QString ListEntry(const QStringList& list, int index);
// The four lists as the program ships them.
enum class TSettingList { Strombereiche, Spannungsbereiche, Messraten, MessElemente };
QStringList ShippedList(TSettingList which);
// The entry as the operator reads it: a list still as shipped speaks the language in
// force ("1 of 1"); a list the operator wrote is shown as written.
QString ShownListEntry(const QStringList& list, TSettingList which, int index);
// The instrument's error text for a digit as shipped (empty where there is none).
QString ShippedErrorText(int digit);

}  // namespace orvex
