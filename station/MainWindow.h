#pragma once
// The main window of the station: the top bar with the test identification and
// readouts, the settings panel, the chart; keys, timers and the program end.
#include "Display.h"
#include "MeasurementControl.h"
#include "SettingsModel.h"
#include "ArchiveConfig.h"
#include "ArchiveWriter.h"
#include "Translate.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;

namespace orvex {

class TFoMessgeraet;
class TFoBedienpanel;
class TFoADC;
class TFoXYT;
class TFoArchiv;
class TFoOrvexSetup;
class TSettingsPanel;
class TTopBar;
class TChartMenu;
class TXyChart;
class TDisplayLoop;
struct TSample;
struct TSeriesSnapshot;
struct TFileSetMember;
struct TReportInput;
struct TReference;
struct TReferenceRule;
struct TFigures;
struct TSaveJob;
enum class TPicture;
class THS3Thread;
class TAcquisitionHost;

class TFoOrvex : public QMainWindow, public IControlHost {
    Q_OBJECT
public:
    explicit TFoOrvex(QWidget* parent = nullptr);
    ~TFoOrvex() override;

    void BindWindows(TFoMessgeraet* instrument, TFoBedienpanel* panel, TFoADC* adc, TFoXYT* xyt);
    void BindSetup(TFoOrvexSetup* setup);
    // Runs once after the end of the program was requested: switches the station
    // off, closes the links and the windows, and ends the application.
    void ProgramEndSequence();

    TMeasurementControl& Control() { return control_; }
    TXyChart* Chart() const { return xyChart; }
    TDisplayLoop* DisplayLoop() const { return display_; }
    TTopBar* TopBar() const { return top_; }
    QString StromMaxText() const;
    QString SpannungMaxText() const;
    // The standing state shown beside the lamp (empty: none), and what the state field
    // shows (the standing state, a save, or what the station waits for).
    QString StateText() const;
    QString StateField() const;
    // Draws one record: readouts at K, limit lines, colours, characteristic.
    void DrawRecord(TSample& R);
    void StyleChart();
    void ToggleDisplay();
    TSettingsPanel* Panel() const { return panel_; }
    const TWindowOptions& WindowOptions() const { return options_; }
    QString TrayHint() const { return trayHint_; }
    // A trip or fault that stays visible until the next start.
    void SetTripState(const TShownText& text);
    // The chart menu's "Sprache": the language window, then the series titles.
    void Sprache1Click();
    TChartMenu* ChartMenu() const { return Chartmenu; }
    int PrintChoice = 0;  // 0 none, 1 the current picture, 2 the characteristic, 3 the report
    // Settings replaced because they could not be used: one held message naming them.
    void ShowSettingProblems();
    // Gives the keys back to the main window: active, focus on the top bar.
    void TakeKeys();
    // "Ende" and the close button: with points not saved since the last one, the operator
    // is asked first (default No). The signals end the program without asking.
    void EndeClick();
    bool UnsavedPoints() const;
    // Saves the series: name and title, then the result files into the data folder.
    void SpeichernbtnClick();
    // The folder button of "Pfad Datenablage", and what a chosen folder does: false
    // (reported) when it does not exist.
    void TestpfadButtonClick();
    bool TestpfadAfterDialog(const QString& chosen);
    // One question for a file set, listing its files that exist already.
    static bool ConfirmOverwrite(const QStringList& existing);
    QString TestFileName;  // stem of the files of the last save
    QString TestTitle;     // kept for the run, offered again at the next question
    bool Saving() const { return saving_; }
    // Printing: the button runs the variant chosen in "Druckauswahl" (none at first).
    void PrintBtnClick();
    void PrintAktuellesBild();
    void PrintKennlinie();
    // The test report of the stored points: the same pages a save writes as its PDF.
    void PrintBericht();
    // One consistent copy of the stored points with their units.
    TSeriesSnapshot StoredSnapshot() const;
    // The report of these points with the station, the settings in force and the reference;
    // their figures computed here unless given.
    TReportInput ReportInput(TSeriesSnapshot points, const QString& stem, const TFigures* figures = nullptr) const;
    // The chart layout file in the configuration folder; errors are not reported.
    void LoadChartLayout();
    void SaveChartLayout();
    void Grafikeinstellen1Click();
    void Setup1Click();
    void Zwischenablegezeigen1Click();
    void Zwischenablagelschen1Click();
    void CheckKennlinieanzeigenClick();
    // A reference characteristic (a CRV file) under the live curve, with its band and
    // the verdict; false (reported, nothing changed) when the file cannot be used.
    bool LoadReference(const QString& file, bool remember);
    void RemoveReference();
    void ReferenzLadenClick();
    QPlainTextEdit* ClipboardViewer = nullptr;
    QMenu* Clipboardpopup = nullptr;

    // IControlHost
    void SendCommand(const QString& command) override;
    void ShowError(const QString& text) override;
    void ClearCurves(bool limitLinesToo) override;
    void NewMeasurement() override;
    void ClickButton(int which) override;
    void ClearXyt() override;
    // The "XYT" button, F2: the x-y-t window with the record on screen, or hidden.
    void XytBtnClick();
    void Restyle() override { StyleChart(); }
    void ShowPanel(const TPanelView& view) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool handleKey(QKeyEvent* e);
    // The characteristic's points in the units of the ranges in force, as the axes show
    // them (ranges may change after the points were stored).
    void characteristicInDisplayUnits();
    // Pictures and prints show the characteristic alone: no reference, band or verdict colours.
    static void hideReference(TXyChart& chart);
    void StartuptimerTimer();
    void StatusTimerTimer();
    void blink();
    void cursorReadout(int X, int Y);
    void hideReadout();
    void updateLimitLines();
    void toggleToolWindow(QWidget* w);
    QRect infoArea() const;
    QImage SavePicture(TPicture which, const TSeriesSnapshot& points);
    void drawXyt(const TSample& R);
    void printChart(bool kennlinieOnly);
    bool askPrintTitle();
    void makeClipboardViewer();
    QAction* Zwischenablegezeigen1 = nullptr;
    QAction* Zwischenablagelschen1 = nullptr;
    TFoOrvexSetup* setup_ = nullptr;
    void loadReferenceSettings();
    void updateReferenceSeries();
    void judgeCharacteristic();
    TReferenceRule referenceRule() const;
    QString referenceRuleKey() const;
    // The reference's side file of a save, a member of its file set (a removal of an
    // earlier one when no reference is loaded); and the log line once the set is written.
    TFileSetMember referenceSideFile(const TSeriesSnapshot& points, const QString& stem) const;
    TFileSetMember reportMember(const TSeriesSnapshot& points, const QString& stem, const TFigures& figures) const;
    void logReferenceComparison(const TSeriesSnapshot& points) const;
    // The archive: started with the window, fed at each save; the figures in the top bar.
    void startArchive();
    void archiveSave(const TSaveJob& job, const TFigures& figures);
    void showFigures();
    TFigures figuresOf(const TSeriesSnapshot& points) const;
    QString figuresLine(const TFigures& figures) const;
    TArchiveConfig archiveConfig_;
    std::unique_ptr<TArchiveWriter> archive_;
    QString figuresKey_;  // the points whose figures the top bar shows
    // The archive window, and up to five archived series drawn under the live curve.
    void openArchive();
    void addPrevious(const TArchiveSeries& s);
    void removePrevious(int index);
    void updatePreviousSeries();
    void referenceFromArchive(const TArchiveSeries& s);
    struct TPrevious {
        QString name;
        std::vector<double> U, I;   // volt and ampere
        std::vector<double> x, y;   // in the display's units
        QString units;              // of x and y
    };
    std::vector<TPrevious> previous_;
    QLabel* legend_ = nullptr;
    TFoArchiv* archiveWindow_ = nullptr;
    std::unique_ptr<TReference> reference_;
    double refTolerance_ = 10, refMinPercent_ = 5;
    int refMinPoints_ = 3;
    std::vector<double> refU_, refI_, bandU_, bandI_;
    std::vector<std::uint32_t> kennColors_;
    std::string kennEinheitU_, kennEinheitI_;
    QString referenceDrawnFor_;
    QString judgedKey_;  // the points last judged: unchanged points are not judged again
    bool saving_ = false;
    bool askingEnd_ = false;
    int series_ = 0;                          // counts the measurements started
    int savedSeries_ = -1, savedIndex_ = -1;  // the last point a save wrote
    bool xytPlaced_ = false;

    TOperatorSettings settings_;
    TWindowOptions options_;
    TMeasurementControl control_;
    TTopBar* top_ = nullptr;
    TSettingsPanel* panel_ = nullptr;
    TXyChart* xyChart = nullptr;
    // The save's pictures are drawn by a hidden chart of their own with the screen
    // chart's look: the screen chart is never restyled for them (nor repainted so).
    TXyChart* pictureChart_ = nullptr;
    std::vector<double> pictureU_, pictureI_;
    TChartMenu* Chartmenu = nullptr;
    TDisplayLoop* display_ = nullptr;
    QLabel* MouseStrom = nullptr;
    QLabel* MouseSpannung = nullptr;
    QPoint lastMouse_{-1, -1};
    QWidget* handBack_ = nullptr;
    void setLinkState(bool connected);
    TShownText tripState_;
    void retranslate();
    bool linkDown_ = false;  // a companion window just shown: its activation is handed back
    void setPanelState(bool connected);
    bool panelDown_ = false;
    void outputChanged(bool on);
    // S without Shift, Alt or Ctrl while the output is on: it switches off from every
    // window of the program, whatever has the focus, except where S is text by nature.
    bool isStopKey(const QKeyEvent* e) const;
    // The main window and its companion windows: S stops there whatever has the focus.
    bool keysOwnedBy(const QWidget* window) const;
    // Where S pressed in `w` stays text: the instrument's command field, the questions,
    // and a field that takes letters in any window not the main window's or a companion's.
    bool sIsText(const QWidget* w) const;
    // The "Hochspannung ein" sign of any other window: shown while the output is on and
    // S is text where its focus is.
    void updateSign(QWidget* window, const QWidget* focus);
    TLimitLines limits_;
    std::vector<double> kennU_, kennI_;
    QTimer Startuptimer, StatusTimer, blinkTimer_;
    bool blinkPhase_ = false;
    bool lampIdle_ = false;
    bool EingabeAktiv = false;
    bool ending_ = false;
    bool ErsteAktivierung = true;
    std::unique_ptr<TAcquisitionHost> acquisitionHost_;
    std::unique_ptr<THS3Thread> thread_;
    QString trayHint_;
    QSystemTrayIcon* tray_ = nullptr;  // only where the desktop has a tray
    void setTrayHint(const QString& hint);
    TFoMessgeraet* instrument_ = nullptr;
    TFoBedienpanel* panelLink_ = nullptr;
    TFoADC* adc_ = nullptr;
    TFoXYT* xyt_ = nullptr;
};

TFoOrvex* FoOrvex();

}  // namespace orvex
