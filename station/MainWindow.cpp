#include "MainWindow.h"

#include "AcquisitionHost.h"
#include "AcquisitionThread.h"
#include "DisplayLoop.h"
#include "XyChart.h"
#include "AdcWindow.h"
#include "InstrumentWindow.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "ScopeInit.h"
#include "ScopeState.h"
#include "SettingsPanel.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Timing.h"
#include "XytWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

namespace orvex {
namespace {
QPointer<TFoOrvex> instance;
}

TFoOrvex* FoOrvex() { return instance; }

TFoOrvex::TFoOrvex(QWidget* parent) : QMainWindow(parent), control_(settings_, Measurement(), *this)
{
    setObjectName(QStringLiteral("FoOrvex"));
    instance = this;
    TMeasurementState& m = Measurement();
    m.MessungAktiv = false;

    options_ = LoadWindowOptions(Startup().Datapath);
    setWindowTitle(Startup().ProductInfo);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        tray_->show();
    }
    setTrayHint(Startup().ProductInfo);
    settings_ = LoadOperatorSettings();
    control_.FTastenbelegung = options_.FTastenbelegung;

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    auto* top = new QWidget(central);
    top->setObjectName(QStringLiteral("TopPanel"));
    buildTopBar(top);
    v->addWidget(top);
    auto* body = new QHBoxLayout;
    xyChart = new TXyChart(central);
    xyChart->setMinimumSize(400, 300);
    body->addWidget(xyChart, 1);
    MouseStrom = new QLabel(xyChart);
    MouseSpannung = new QLabel(xyChart);
    for (QLabel* l : {MouseStrom, MouseSpannung}) {
        l->setStyleSheet(QStringLiteral("background: black; padding: 1px 3px;"));
        l->hide();
    }
    connect(xyChart, &TXyChart::clicked, this, [this] {
        if (!ProgramEndRequested && Options().StoponClick) ToggleDisplay();
    });
    connect(xyChart, &TXyChart::mouseMoved, this, &TFoOrvex::cursorReadout);
    panel_ = new TSettingsPanel(central);
    body->addWidget(panel_);
    v->addLayout(body, 1);
    setCentralWidget(central);

    control_.UpdateSettingsDisplay();
    CheckKennlinieanzeigen->setChecked(Options().KennlinieAnzeigen);
    StyleChart();
    // The display loop: the newest published record is drawn as soon as the window is free.
    display_ = new TDisplayLoop([this](int slot) {
        TSample& R = Acquisition().Ring.Slots[slot];
        DrawRecord(R);
        if (xyt_ && xyt_->isVisible()) xyt_->update();
    }, this);
    TDisplayLoop::ApplyProcessPriority(Options().ProgPriority, Options().ProgAffinityf);

    Startuptimer.setSingleShot(true);
    Startuptimer.setInterval(1000);
    connect(&Startuptimer, &QTimer::timeout, this, &TFoOrvex::StartuptimerTimer);
    Startuptimer.start();
    StatusTimer.setInterval(1000);
    connect(&StatusTimer, &QTimer::timeout, this, &TFoOrvex::StatusTimerTimer);
    blinkTimer_.setInterval(250);
    connect(&blinkTimer_, &QTimer::timeout, this, &TFoOrvex::blink);
    blinkTimer_.start();
    qApp->installEventFilter(this);
}

TFoOrvex::~TFoOrvex()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool TFoOrvex::event(QEvent* e)
{
    // The first showing sets the scope up (without a window manager a window may
    // never be activated, so showing stands for the first activation).
    if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && ErsteAktivierung) {
        ErsteAktivierung = false;
        QMetaObject::invokeMethod(this, [this] { InitScope(adc_, Startup().DebugModus); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

void TFoOrvex::buildTopBar(QWidget* top)
{
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(QStringLiteral("Pfad"), top));
    Testpfad = new QLineEdit(options_.Testpfad, top);
    Testpfad->setObjectName(QStringLiteral("Testpfad"));
    h->addWidget(Testpfad, 2);
    auto* folder = new QToolButton(top);
    folder->setText(QStringLiteral("…"));
    connect(folder, &QToolButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("Testpfad"), Testpfad->text());
        if (!d.isEmpty()) Testpfad->setText(d);
    });
    h->addWidget(folder);
    h->addWidget(new QLabel(QStringLiteral("Name"), top));
    Testheader = new QLineEdit(options_.Testheader, top);
    Testheader->setObjectName(QStringLiteral("Testheader"));
    Testheader->setMaxLength(30);
    h->addWidget(Testheader, 1);
    h->addWidget(new QLabel(QStringLiteral("Nr."), top));
    LfdNr = new QSpinBox(top);
    LfdNr->setObjectName(QStringLiteral("LfdNr"));
    LfdNr->setRange(1, 9999);
    LfdNr->setValue(std::clamp(options_.LfdNr, 1, 9999));
    h->addWidget(LfdNr);
    for (QWidget* w : {static_cast<QWidget*>(Testpfad), static_cast<QWidget*>(Testheader), static_cast<QWidget*>(LfdNr)})
        w->installEventFilter(this);

    CursorCheck = new QCheckBox(QStringLiteral("&Cursor"), top);
    CheckKennlinieanzeigen = new QCheckBox(QStringLiteral("&Kennlinie"), top);
    h->addWidget(CursorCheck);
    h->addWidget(CheckKennlinieanzeigen);
    StromMax = new QLabel(top);
    StromMax->setObjectName(QStringLiteral("StromMax"));
    SpannungMax = new QLabel(top);
    SpannungMax->setObjectName(QStringLiteral("SpannungMax"));
    for (QLabel* l : {StromMax, SpannungMax}) {
        l->setMinimumWidth(110);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("background: black; padding: 2px 6px;"));
        l->installEventFilter(this);
        h->addWidget(l);
    }
    aktivlabel = new QLabel(top);
    aktivlabel->setObjectName(QStringLiteral("aktivlabel"));
    aktivlabel->setFixedSize(20, 20);
    h->addWidget(aktivlabel);
    Speichernbtn = new QPushButton(QStringLiteral("Speichern"), top);
    Speichernbtn->setToolTip(QStringLiteral("[F3]  Messung speichern"));
    XYTbtn = new QPushButton(QStringLiteral("XYT"), top);
    XYTbtn->setToolTip(QStringLiteral("[F2]  X-Y-T Darstellung"));
    Printbtn = new QPushButton(QStringLiteral("Print"), top);
    Printbtn->setToolTip(QStringLiteral("[F4]  Drucken"));
    Endebtn = new QPushButton(QStringLiteral("Ende"), top);
    Endebtn->setToolTip(QStringLiteral("[ ENDE ]  Programm beenden "));
    connect(Endebtn, &QPushButton::clicked, this, [] { ShowProgramEnd(); });
    connect(XYTbtn, &QPushButton::clicked, this, [this] {
        if (xyt_) xyt_->setVisible(!xyt_->isVisible());
    });
    for (QPushButton* b : {Speichernbtn, XYTbtn, Printbtn, Endebtn}) {
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
}

void TFoOrvex::BindWindows(TFoMessgeraet* instrument, TFoBedienpanel* panel, TFoADC* adc, TFoXYT* xyt)
{
    instrument_ = instrument;
    panelLink_ = panel;
    adc_ = adc;
    xyt_ = xyt;
    instrument_->SetErrorTexts(Options().Fehlertexte);
    instrument_->Bind(&settings_, &Measurement(), [this] { control_.UpdateSettingsDisplay(); },
                      [this](const QString& hint) { setTrayHint(hint); });
    panelLink_->Bind(&control_);
}

void TFoOrvex::setTrayHint(const QString& hint)
{
    trayHint_ = hint;
    if (tray_) tray_->setToolTip(hint);
}

// ---- IControlHost ----

void TFoOrvex::SendCommand(const QString& command)
{
    if (instrument_) instrument_->SendCommand(command);
}

void TFoOrvex::ShowError(const QString& text) { orvex::ShowError(text, 0, false); }

void TFoOrvex::ResetRecords()
{
    Acquisition().Ring.Reset();
    Acquisition().KennpunktIndex = -1;
}

void TFoOrvex::ClickButton(int which)
{
    switch (which) {
    case 2: XYTbtn->click(); break;
    case 3: Speichernbtn->click(); break;
    case 4: Printbtn->click(); break;
    default: break;
    }
}

// ---- timers ----

void TFoOrvex::StartuptimerTimer()
{
    if (ProgramEndRequested) return;
    Startuptimer.stop();
    TMeasurementState& m = Measurement();
    m.ThreadStopped = true;
    if (Scope().ScopeReady) {
        if (!thread_) {
            TAcquisitionSettings a;
            const TMeasurementOptions& o = Options();
            a.ScanPriority = o.ScanPriority;
            a.ScanAffinity = o.ScanAffinity;
            a.Delayafterscan = o.Delayafterscan;
            a.DebugModus = Startup().DebugModus;
            a.MAxMethode = o.MAxMethode;
            a.KennlinieAnzeigen = o.KennlinieAnzeigen;
            a.DecimalMark = char(Formats().decimalMark.toLatin1());
            acquisitionHost_ = std::make_unique<TAcquisitionHost>(instrument_, adc_);
            thread_ = std::make_unique<THS3Thread>(LibTiePie(), Scope(), Measurement(), Acquisition(),
                                                   *acquisitionHost_, a);
        }
        if (!ProgramEndRequested) thread_->Resume();
        if (adc_) adc_->LogLine(QStringLiteral("Scope initialisiert"));
        ShowInfo(QStringLiteral("Scope initialisiert"), false, 0);
    }
    if (instrument_) instrument_->OpenPort();
    if (panelLink_) panelLink_->OpenPort();
    DelayMs(500);
    SendCommand(QStringLiteral("A"));
    StatusTimer.start();
}

void TFoOrvex::StatusTimerTimer()
{
    if (!options_.ZeigeADCStatus) return;
    StatusTimer.stop();
    TMeasurementState& m = Measurement();
    const int acq = m.AcqCount.exchange(0);
    const long long acqTicks = m.AcqTicks.exchange(0);
    const int draw = m.DrawCount.exchange(0);
    const long long drawTicks = m.DrawTicks.exchange(0);
    const double acqMs = acq ? double(acqTicks) / double(TicksPerMs) / acq : 0.0;
    const double drawMs = draw ? double(drawTicks) / double(TicksPerMs) / draw : 0.0;
    auto fixed = [](double v) { return FloatToTextDigits(v, 1); };
    const QString line = QStringLiteral("S:") + QString::number(acq) + u' ' + fixed(acqMs) + QStringLiteral("ms D:") +
                         QString::number(draw) + u' ' + fixed(drawMs) + QStringLiteral("ms P:") +
                         QString::number(Scope().RecordLength.load());
    if (adc_) adc_->LogLine(line);
    StatusTimer.start();
}

void TFoOrvex::blink()
{
    // Red and lime while measuring; without a measurement the lamp stands still in
    // silver, with nothing to repaint.
    if (!Measurement().MessungAktiv) {
        if (lampIdle_) return;
        lampIdle_ = true;
        aktivlabel->setStyleSheet(QStringLiteral("border-radius: 10px; background: silver;"));
        return;
    }
    lampIdle_ = false;
    blinkPhase_ = !blinkPhase_;
    aktivlabel->setStyleSheet(QStringLiteral("border-radius: 10px; background: %1;")
                                  .arg(blinkPhase_ ? QStringLiteral("red") : QStringLiteral("lime")));
}

// ---- keys and mouse ----

bool TFoOrvex::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == Testpfad || watched == Testheader || watched == LfdNr) EingabeAktiv = true;
        break;
    case QEvent::FocusOut:
        if (watched == Testpfad || watched == Testheader || watched == LfdNr) EingabeAktiv = false;
        break;
    case QEvent::KeyPress: {
        // The main window sees every key first, also while a child has the focus.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this && handleKey(static_cast<QKeyEvent*>(event))) return true;
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched->objectName() == QLatin1String("TopPanel") && Options().StoponClick && !ProgramEndRequested) {
            ToggleDisplay();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == StromMax || watched == SpannungMax) {
            QClipboard* cb = QApplication::clipboard();
            cb->setText(cb->text() + static_cast<QLabel*>(watched)->text() + QStringLiteral("\r\n"));
            return true;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFoOrvex::handleKey(QKeyEvent* e)
{
    if (ProgramEndRequested || EingabeAktiv) return false;
    if (e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) return false;
    switch (e->key()) {
    case Qt::Key_Space: control_.FunctionKey(); return true;
    case Qt::Key_B:
        if (panelLink_) panelLink_->Toggle(this);
        return true;
    case Qt::Key_I:
        if (adc_) adc_->isVisible() ? adc_->hide() : adc_->ShowPlaced();
        return true;
    case Qt::Key_M:
        if (instrument_) instrument_->Toggle(this);
        return true;
    case Qt::Key_S: control_.StartStop(); return true;
    case Qt::Key_F2: XYTbtn->click(); return true;
    case Qt::Key_F3: Speichernbtn->click(); return true;
    case Qt::Key_F4: Printbtn->click(); return true;
    default: return false;
    }
}

void TFoOrvex::closeEvent(QCloseEvent* e)
{
    if (!ending_) {
        // The close button asks for the end; the end sequence closes the window.
        e->ignore();
        ShowProgramEnd();
        return;
    }
    e->accept();
}

// ---- end ----

void TFoOrvex::ProgramEndSequence()
{
    if (ending_) return;
    ending_ = true;
    ProgramEndRequested = true;
    StatusTimer.stop();
    Startuptimer.stop();
    // Switch the high voltage off first; these three pass although the end was requested.
    if (instrument_) {
        instrument_->SendShutdownCommand(QStringLiteral("X"));
        DelayMs(200);
        instrument_->SendShutdownCommand(QStringLiteral("S0"));
        DelayMs(200);
        instrument_->SendShutdownCommand(QStringLiteral("B0"));
        DelayMs(200);
        instrument_->ClosePort();
    }
    if (panelLink_) panelLink_->ClosePort();
    while (!Measurement().ThreadStopped) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (display_) display_->Stop();
    if (thread_) {
        thread_->Terminate();  // also cancels a wait in progress
        thread_->WaitFor();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        thread_.reset();
    }
    if (TFoMsg* msg = FoMsg()) msg->StopTimeout();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this) w->close();
    close();
    QApplication::quit();
}

}  // namespace orvex
