#pragma once
// The main window of the station: the top bar with the test identification and
// readouts, the settings panel, the chart's place; keys, timers and the program end.
#include "Display.h"
#include "MeasurementControl.h"
#include "SettingsModel.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QFrame;
class QSystemTrayIcon;

namespace orvex {

class TFoMessgeraet;
class TFoBedienpanel;
class TFoADC;
class TFoXYT;
class TSettingsPanel;
class TXyChart;
class TDisplayLoop;
struct TSample;
class THS3Thread;
class TAcquisitionHost;

class TFoOrvex : public QMainWindow, public IControlHost {
    Q_OBJECT
public:
    explicit TFoOrvex(QWidget* parent = nullptr);
    ~TFoOrvex() override;

    void BindWindows(TFoMessgeraet* instrument, TFoBedienpanel* panel, TFoADC* adc, TFoXYT* xyt);
    // Runs once after the end of the program was requested: switches the station
    // off, closes the links and the windows, and ends the application.
    void ProgramEndSequence();

    TMeasurementControl& Control() { return control_; }
    TXyChart* Chart() const { return xyChart; }
    TDisplayLoop* DisplayLoop() const { return display_; }
    QString StromMaxText() const;
    QString SpannungMaxText() const;
    // Draws one record: readouts at K, limit lines, colours, characteristic.
    void DrawRecord(TSample& R);
    void StyleChart();
    void ToggleDisplay();
    TSettingsPanel* Panel() const { return panel_; }
    const TWindowOptions& WindowOptions() const { return options_; }
    QString TrayHint() const { return trayHint_; }

    // IControlHost
    void SendCommand(const QString& command) override;
    void ShowError(const QString& text) override;
    void ClearCurves(bool limitLinesToo) override;
    void ResetRecords() override;
    void ClickButton(int which) override;
    void ShowPanel(const TPanelView& view) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar(QWidget* top);
    bool handleKey(QKeyEvent* e);
    void StartuptimerTimer();
    void StatusTimerTimer();
    void blink();
    void cursorReadout(int X, int Y);

    TOperatorSettings settings_;
    TWindowOptions options_;
    TMeasurementControl control_;
    TSettingsPanel* panel_ = nullptr;
    TXyChart* xyChart = nullptr;
    TDisplayLoop* display_ = nullptr;
    QLabel* MouseStrom = nullptr;
    QLabel* MouseSpannung = nullptr;
    TLimitLines limits_;
    std::vector<double> kennU_, kennI_;
    QLineEdit* Testpfad = nullptr;
    QLineEdit* Testheader = nullptr;
    QSpinBox* LfdNr = nullptr;
    QCheckBox* CursorCheck = nullptr;
    QCheckBox* CheckKennlinieanzeigen = nullptr;
    QLabel* StromMax = nullptr;
    QLabel* SpannungMax = nullptr;
    QLabel* aktivlabel = nullptr;
    QPushButton* Speichernbtn = nullptr;
    QPushButton* XYTbtn = nullptr;
    QPushButton* Printbtn = nullptr;
    QPushButton* Endebtn = nullptr;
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
