#include "MainWindow.h"

#include "AcquisitionHost.h"
#include "ArchiveWindow.h"
#include "AcquisitionThread.h"
#include "AdcWindow.h"
#include "DisplayLoop.h"
#include "InfoPlacement.h"
#include "InputDialog.h"
#include "ChartMenu.h"
#include "InstrumentWindow.h"
#include "LanguageWindow.h"
#include "Log.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "Reference.h"
#include "ParamEditor.h"
#include "ScopeInit.h"
#include "ScopeState.h"
#include "SettingsCheck.h"
#include "SettingsPanel.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Timing.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"
#include "XytWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QValidator>
#include <QVBoxLayout>

#include <thread>

namespace orvex {
namespace {
QPointer<TFoOrvex> instance;

// Whether S pressed in `w` would be text: an editable text field that takes the letter
// (a field for numbers only does not).
bool takesText(const QWidget* w)
{
    const QLineEdit* line = qobject_cast<const QLineEdit*>(w);
    if (auto* box = qobject_cast<const QComboBox*>(w)) line = box->isEditable() ? box->lineEdit() : nullptr;
    if (line) {
        if (line->isReadOnly()) return false;
        const QValidator* v = line->validator();
        if (!v) return true;
        QString text = line->text();
        int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (line->hasSelectedText()) text.remove(at, line->selectedText().size());
        text.insert(at++, u's');
        return v->validate(text, at) != QValidator::Invalid;
    }
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    return false;
}
}

TFoOrvex* FoOrvex() { return instance; }

TFoOrvex::TFoOrvex(QWidget* parent) : QMainWindow(parent), control_(settings_, Measurement(), *this)
{
    setObjectName(QStringLiteral("FoOrvex"));
    instance = this;
    TMeasurementState& m = Measurement();
    m.MessungAktiv = false;
    m.MAxMethode = Options().MAxMethode;
    m.KennlinieAnzeigen = Options().KennlinieAnzeigen;
    Scope().ZeitDCms = Options().ZeitDCms;
    Scope().ZeitACms = Options().ZeitACms;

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
    top_ = new TTopBar(central);
    top_->Testpfad->setText(options_.Testpfad);
    top_->Testheader->setText(options_.Testheader);
    top_->LfdNr->setValue(std::clamp(options_.LfdNr, 1, 9999));
    for (QWidget* w : {static_cast<QWidget*>(top_->Testpfad), static_cast<QWidget*>(top_->Testheader),
                       static_cast<QWidget*>(top_->LfdNr)})
        w->installEventFilter(this);
    for (QLabel* l : {top_->StromMax, top_->SpannungMax, top_->Figures}) l->installEventFilter(this);
    connect(top_->TestpfadButton, &QToolButton::clicked, this, &TFoOrvex::TestpfadButtonClick);
    connect(top_->Speichernbtn, &QPushButton::clicked, this, &TFoOrvex::SpeichernbtnClick);
    connect(top_->Endebtn, &QPushButton::clicked, this, &TFoOrvex::EndeClick);
    connect(top_->XYTbtn, &QPushButton::clicked, this, &TFoOrvex::XytBtnClick);
    // The cursor readout and its marker go with the box.
    connect(top_->CursorCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) hideReadout();
        TakeKeys();
    });
    v->addWidget(top_);
    auto* body = new QHBoxLayout;
    xyChart = new TXyChart(central);
    xyChart->setMinimumSize(400, 300);
    // A reference characteristic and its tolerance band, drawn under everything else.
    xyChart->SetSeriesCount(5 + 5);  // and up to five previous characteristics
    xyChart->Series(TXyChart::Referenz).underlay = true;
    xyChart->Series(TXyChart::Band).kind = TChartSeries::Kind::Band;
    xyChart->Series(TXyChart::Band).underlay = true;
    body->addWidget(xyChart, 1);
    MouseStrom = new QLabel(xyChart);
    MouseSpannung = new QLabel(xyChart);
    for (QLabel* l : {MouseStrom, MouseSpannung}) {
        l->setStyleSheet(QStringLiteral("background: black; padding: 1px 3px;"));
        l->hide();
    }
    connect(xyChart, &TXyChart::clicked, this, [this] {
        if (!ProgramEndRequested && Options().StoponClick) ToggleDisplay();
        TakeKeys();
    });
    connect(xyChart, &TXyChart::mouseMoved, this, &TFoOrvex::cursorReadout);
    Chartmenu = new TChartMenu(this);
    connect(xyChart, &TXyChart::contextMenuAsked, this, [this](const QPoint& at) {
        if (!ProgramEndRequested) Chartmenu->popup(at);
    });
    connect(Chartmenu->aktuellesBild1, &QAction::triggered, this, [this] { PrintChoice = 1; });
    connect(Chartmenu->Kennlinie1, &QAction::triggered, this, [this] { PrintChoice = 2; });
    connect(Chartmenu->Bericht1, &QAction::triggered, this, [this] { PrintChoice = 3; });
    connect(Chartmenu->Sprache1, &QAction::triggered, this, &TFoOrvex::Sprache1Click);
    connect(Chartmenu->Grafikeinstellen1, &QAction::triggered, this, &TFoOrvex::Grafikeinstellen1Click);
    connect(Chartmenu->Setup1, &QAction::triggered, this, &TFoOrvex::Setup1Click);
    connect(Chartmenu->ReferenzLaden1, &QAction::triggered, this, &TFoOrvex::ReferenzLadenClick);
    connect(Chartmenu->ReferenzEntfernen1, &QAction::triggered, this, [this] {
        RemoveReference();
        TakeKeys();
    });
    connect(Chartmenu->Archiv1, &QAction::triggered, this, &TFoOrvex::openArchive);
    connect(top_->Printbtn, &QPushButton::clicked, this, &TFoOrvex::PrintBtnClick);
    connect(top_->CheckKennlinieanzeigen, &QCheckBox::clicked, this, &TFoOrvex::CheckKennlinieanzeigenClick);
    panel_ = new TSettingsPanel(central);
    body->addWidget(panel_);
    v->addLayout(body, 1);
    setCentralWidget(central);
    // The companion windows open over the chart, clear of both axes.
    SetInfoArea([this] {
        const QRect plot = xyChart->PlotRect();
        return QRect(xyChart->mapToGlobal(plot.topLeft()), plot.size());
    });

    control_.UpdateSettingsDisplay();
    top_->CheckKennlinieanzeigen->setChecked(Options().KennlinieAnzeigen);
    LoadChartLayout();
    StyleChart();
    makeClipboardViewer();
    loadReferenceSettings();
    retranslate();
    connect(&Translator(), &TTranslator::languageChanged, this, &TFoOrvex::retranslate);
    startArchive();
    // The display loop: the newest published record is drawn as soon as the window is free.
    display_ = new TDisplayLoop([this](int slot) {
        TSample& R = Acquisition().Ring.Slots[slot];
        DrawRecord(R);
        if (xyt_ && xyt_->isVisible()) drawXyt(R);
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
    // The keys belong to the main window from the start, not to a storage field.
    top_->setFocus();
    QApplication::clipboard()->clear();
}

TFoOrvex::~TFoOrvex()
{
    if (qApp) qApp->removeEventFilter(this);
    SetInfoArea(nullptr);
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

void TFoOrvex::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    top_->Scale(width());
    panel_->Scale(width());
}

void TFoOrvex::BindWindows(TFoMessgeraet* instrument, TFoBedienpanel* panel, TFoADC* adc, TFoXYT* xyt)
{
    instrument_ = instrument;
    panelLink_ = panel;
    adc_ = adc;
    xyt_ = xyt;
    std::array<QString, 10> shipped;
    for (int d = 0; d < 10; ++d) shipped[d] = ShippedErrorText(d);
    instrument_->SetErrorTexts(Options().Fehlertexte, shipped);
    instrument_->Bind(&settings_, &Measurement(), [this] { control_.UpdateSettingsDisplay(); },
                      [this](const QString& hint) { setTrayHint(hint); });
    panelLink_->Bind(&control_);
    connect(xyt_, &TFoXYT::keyForMain, this, [this](QKeyEvent* e) { handleKey(e); });
    // Both lines: a standing state while one is down, once it was asked for (the panel
    // is optional: only once it had been there).
    connect(instrument_, &TFoMessgeraet::connectionChanged, this, [this](bool connected) {
        setLinkState(connected);
    });
    connect(panelLink_, &TFoBedienpanel::connectionChanged, this, &TFoOrvex::setPanelState);
    connect(instrument_, &TFoMessgeraet::instrumentError, this, &TFoOrvex::SetTripState);
    connect(instrument_, &TFoMessgeraet::switchedOffAfterLoss, this, &TFoOrvex::SetTripState);
    connect(instrument_, &TFoMessgeraet::outputChanged, this, &TFoOrvex::outputChanged);
    if (TFoMsg* msg = FoMsg()) {
        connect(msg, &TFoMsg::hidden, this, &TFoOrvex::TakeKeys);
        connect(msg, &TFoMsg::activated, this, &TFoOrvex::TakeKeys, Qt::QueuedConnection);
    }
}

void TFoOrvex::setTrayHint(const QString& hint)
{
    trayHint_ = hint;
    if (tray_) tray_->setToolTip(hint);
}

QString TFoOrvex::StateText() const { return top_->StateText(); }
QString TFoOrvex::StateField() const { return top_->StateField(); }

// Every change of a standing state goes into the log (in German, as the whole log), so
// that it can be traced later.
void TFoOrvex::SetTripState(const TShownText& text)
{
    if (text == tripState_) return;
    tripState_ = text;
    top_->SetTripState(text);
    WriteLog(QStringLiteral("Info"),
             text.isEmpty() ? QStringLiteral("Zustand zurückgesetzt") : QStringLiteral("Zustand: ") + text.German());
}

void TFoOrvex::setLinkState(bool connected)
{
    if (linkDown_ == !connected) return;
    linkDown_ = !connected;
    // A port that does not exist is named with the ports there are.
    const QString why = instrument_ ? instrument_->PortProblem() : QString();
    const TShownText down(QStringLiteral("Messgerät nicht verbunden"), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    top_->SetLinkState(connected ? TShownText() : down);
    WriteLog(QStringLiteral("Info"), connected ? QStringLiteral("Messgerät verbunden") : down.German());
}

// The panel is optional: its state shows only once its line was there and went away
// (not at the program's end, which closes it).
void TFoOrvex::setPanelState(bool connected)
{
    if (panelDown_ == !connected || ProgramEndRequested) return;
    panelDown_ = !connected;
    const TShownText down(QStringLiteral("Bedienpanel nicht verbunden"));
    top_->SetPanelState(connected ? TShownText() : down);
    WriteLog(QStringLiteral("Info"), connected ? QStringLiteral("Bedienpanel verbunden") : down.German());
}

// While the output is on, the storage fields take no typing (S there is the stop key)
// and the folder cannot be chosen in a dialog that would keep the keys; the program's
// questions show that the output is on.
void TFoOrvex::outputChanged(bool on)
{
    for (QWidget* field : {static_cast<QWidget*>(top_->Testpfad), static_cast<QWidget*>(top_->Testheader),
                           static_cast<QWidget*>(top_->LfdNr)}) {
        if (auto* line = qobject_cast<QLineEdit*>(field)) line->setReadOnly(on);
        else static_cast<QSpinBox*>(field)->setReadOnly(on);
        // Greyed like the window behind it, so that it does not look as if it took typing.
        QPalette p = field->palette();
        p.setColor(QPalette::Base, on ? palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Base));
        field->setPalette(p);
    }
    top_->TestpfadButton->setEnabled(!on);
    ShowHighVoltageOn(on);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) updateSign(w, w->focusWidget());
}

bool TFoOrvex::keysOwnedBy(const QWidget* window) const
{
    return window && (window == this || window == instrument_ || window == panelLink_ || window == adc_ ||
                      window == xyt_ || window == FoMsg() || (archiveWindow_ && window == archiveWindow_));
}

bool TFoOrvex::sIsText(const QWidget* w) const
{
    if (instrument_ && w == instrument_->CommandField()) return true;
    const QWidget* window = w->window();
    return qobject_cast<const TFoEingabe*>(window) || (!keysOwnedBy(window) && takesText(w));
}

// The questions and the instrument window show the output's state themselves.
void TFoOrvex::updateSign(QWidget* window, const QWidget* focus)
{
    if (!window || keysOwnedBy(window) || qobject_cast<TFoEingabe*>(window) || !window->isVisible()) return;
    ShowHighVoltageSign(window, Measurement().MessungAktiv && !ProgramEndRequested && focus && sIsText(focus), focus);
}

bool TFoOrvex::isStopKey(const QKeyEvent* e) const
{
    return e->key() == Qt::Key_S && !(e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) &&
           !ProgramEndRequested && Measurement().MessungAktiv;
}

void TFoOrvex::TakeKeys()
{
    if (ProgramEndRequested) return;
    // Only from the program's own windows: another application, or a dialog that is
    // open, keeps its keyboard.
    QWidget* active = QApplication::activeWindow();
    const bool ours = !active || active == this || active == instrument_ || active == panelLink_ || active == adc_ ||
                      active == xyt_ || active == FoMsg();
    if (!ours || QApplication::activeModalWidget()) return;
    activateWindow();
    if (!EingabeAktiv) top_->setFocus();
}

// ---- IControlHost ----

void TFoOrvex::SendCommand(const QString& command)
{
    if (instrument_) instrument_->SendCommand(command);
}

void TFoOrvex::ShowError(const QString& text) { orvex::ShowError(text, 0, false); }

void TFoOrvex::NewMeasurement()
{
    Acquisition().Ring.Reset();
    ++series_;
    Acquisition().KennpunktIndex = -1;  // no record is taken before the output is on
    Acquisition().ResetRequested = false;
    kennU_.clear();
    kennI_.clear();
    judgeCharacteristic();  // a new series: no verdict yet
    SetTripState({});
}

void TFoOrvex::ClearXyt()
{
    if (xyt_) xyt_->Clear();
}

void TFoOrvex::drawXyt(const TSample& R)
{
    const TMeasurementState& m = Measurement();
    xyt_->DrawXYT(R, m.Wechselspannung, m.NegativePolaritaet, Options().FarbeSkalay, Options().FarbeSkalaX);
}

// Shows the record the display shows (the slot the thread leaves alone), or hides the window.
void TFoOrvex::XytBtnClick()
{
    if (!xyt_ || ProgramEndRequested) return;
    if (xyt_->isVisible()) {
        xyt_->hide();
    } else {
        const int slot = Acquisition().Ring.Shown();
        if (slot >= 0) drawXyt(Acquisition().Ring.Slots[size_t(slot)]);
        toggleToolWindow(xyt_);
    }
    TakeKeys();
}

void TFoOrvex::ClickButton(int which)
{
    switch (which) {
    case 2: top_->XYTbtn->click(); break;
    case 3: top_->Speichernbtn->click(); break;
    case 4: top_->Printbtn->click(); break;
    default: break;
    }
}

// ---- timers ----

void TFoOrvex::StartuptimerTimer()
{
    if (ProgramEndRequested) return;
    Startuptimer.stop();
    ShowSettingProblems();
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
            a.DecimalMark = char(Formats().decimalMark.toLatin1());
            a.DumpFolder = QFile::encodeName(Startup().Temppath).toStdString();
            QPointer<TFoOrvex> self(this);
            acquisitionHost_ = std::make_unique<TAcquisitionHost>(instrument_, adc_, [self](const TShownText& t) {
                if (self) self->SetTripState(t);
            });
            thread_ = std::make_unique<THS3Thread>(LibTiePie(), Scope(), Measurement(), Acquisition(),
                                                   *acquisitionHost_, a);
        }
        if (!ProgramEndRequested) thread_->Resume();
        if (adc_) adc_->LogLine(QStringLiteral("Scope initialisiert"));
        ShowInfo(TranslateText(QStringLiteral("Scope initialisiert")), false, 0);
    }
    if (instrument_) instrument_->OpenPort();
    if (panelLink_) panelLink_->OpenPort();
    if (instrument_ && !instrument_->IsOpen()) setLinkState(false);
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
    if (adc_) adc_->LogLine({}, line);
    StatusTimer.start();
}

void TFoOrvex::blink()
{
    using W = TTopBar::TWaitFor;
    top_->SetWaitingFor(Measurement().MessungAktiv ? W::Nothing
                        : settings_.MessElement.Value == 0 ? W::Element
                                                           : W::Start);
    // Red and lime while measuring; without a measurement the lamp stands still in
    // silver, with nothing to repaint.
    if (!Measurement().MessungAktiv) {
        if (lampIdle_) return;
        lampIdle_ = true;
        top_->SetLamp("silver");
        return;
    }
    lampIdle_ = false;
    blinkPhase_ = !blinkPhase_;
    top_->SetLamp(blinkPhase_ ? "red" : "lime");
}

// Settings the program replaced because it cannot use them, each named once.
void TFoOrvex::ShowSettingProblems()
{
    const QStringList problems = TakeSettingProblems();
    if (!problems.isEmpty()) orvex::ShowError(problems.join(QStringLiteral("<BR>")), 0, true);
}

// The language window; then the series titles in the language in force.
void TFoOrvex::Sprache1Click()
{
    SelectLanguage();
    xyChart->Series(TXyChart::XY).title = TranslateText(QStringLiteral("XY"));
    xyChart->Series(TXyChart::Grenzen).title = TranslateText(QStringLiteral("Grenzen"));
    xyChart->Series(TXyChart::Kennlinie).title = TranslateText(QStringLiteral("Kennlinie"));
    TakeKeys();
}

// What the main window shows of its own in the new language: the panel's list
// entries, the reference series and the verdict.
void TFoOrvex::retranslate()
{
    xyChart->Series(TXyChart::Referenz).title = TranslateText(QStringLiteral("Referenz"));
    xyChart->Series(TXyChart::Band).title = TranslateText(QStringLiteral("Toleranzband"));
    control_.UpdateSettingsDisplay();
    judgedKey_.clear();
    judgeCharacteristic();
    if (display_ && !display_->AnzeigeLaeuft())
        xyChart->FrozenText = TranslateText(QStringLiteral("Anzeige angehalten – Klick setzt fort"));
    xyChart->Refresh();
}

// ---- keys and mouse ----

bool TFoOrvex::eventFilter(QObject* watched, QEvent* event)
{
    const bool storageField = watched == top_->Testpfad || watched == top_->Testheader || watched == top_->LfdNr;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (storageField) EingabeAktiv = true;
        if (auto* w = qobject_cast<QWidget*>(watched)) updateSign(w->window(), w);
        break;
    case QEvent::FocusOut:
        if (storageField) EingabeAktiv = false;
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* window = w ? w->window() : nullptr;
        if (ClipboardViewer && ClipboardViewer->isVisible() && window == this) ClipboardViewer->hide();
        // The stop key, from every window of the program: from the main window and its
        // companions whatever has the focus (the instrument's command field keeps S as
        // text), from any other window unless S is text where the focus is (a field that
        // takes letters; the questions keep S as text whatever has their focus).
        if (window && isStopKey(key) && !sIsText(w)) {
            control_.StartStop();
            return true;
        }
        // Esc leaves a storage field or the instrument's command field; the keys are the
        // main window's again.
        if (key->key() == Qt::Key_Escape && (storageField || (instrument_ && w == instrument_->CommandField()))) {
            if (storageField) top_->setFocus();
            else TakeKeys();
            return true;
        }
        // The main window sees every key first, also while a child has the focus.
        if (window == this && handleKey(key)) return true;
        break;
    }
    case QEvent::Hide:
        // A companion window or a question went away: the main window takes the keys again.
        if (watched == instrument_ || watched == panelLink_ || watched == adc_ || watched == xyt_ ||
            qobject_cast<TFoEingabe*>(watched))
            QMetaObject::invokeMethod(this, &TFoOrvex::TakeKeys, Qt::QueuedConnection);
        break;
    case QEvent::WindowActivate:
        // A window the toggle just showed became active on its own: the keys come back.
        if (watched == handBack_) {
            handBack_ = nullptr;
            QMetaObject::invokeMethod(this, &TFoOrvex::TakeKeys, Qt::QueuedConnection);
        }
        break;
    case QEvent::MouseButtonPress:
        // The readouts and the figures are for copying values (double-click, context
        // menu): a click on them does not freeze the display.
        if (watched == top_->StromMax || watched == top_->SpannungMax || watched == top_->Figures) return true;
        if (watched == top_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && Options().StoponClick &&
            !ProgramEndRequested) {
            ToggleDisplay();
            return true;
        }
        break;
    case QEvent::ToolTip: {
        // Tool tips stay for the configured time (2500 leaves the platform's own).
        auto* w = qobject_cast<QWidget*>(watched);
        const int ms = Startup().Hintdauer;
        if (w && ms != 2500 && !w->toolTip().isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), w->toolTip(), w, {}, ms);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == top_->StromMax || watched == top_->SpannungMax || watched == top_->Figures) {
            QClipboard* cb = QApplication::clipboard();
            cb->setText(cb->text() + static_cast<QLabel*>(watched)->text() + QStringLiteral("\r\n"));
            return true;
        }
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Shows a companion window on top, or hides it; the main window keeps the keys.
void TFoOrvex::toggleToolWindow(QWidget* w)
{
    if (!w) return;
    if (w->isVisible()) {
        w->hide();
    } else {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (auto* link = qobject_cast<TSerialLinkWindow*>(w)) link->ShowPlaced();
        else if (auto* info = qobject_cast<TFoADC*>(w)) info->ShowPlaced();
        else if (w == xyt_ && !xytPlaced_) {
            // First showing: over the chart's plotting area, clear of both axes.
            xytPlaced_ = true;
            const QRect area = xyChart->PlotRect();
            const QSize size(std::min(800, area.width() - 20), std::min(400, area.height() / 2));
            w->setGeometry(InfoWindowGeometry(10, size));
            w->show();
        } else {
            w->show();
        }
        // Some systems make a shown window active a little later.
        handBack_ = w;
        QTimer::singleShot(500, this, [this, w] {
            if (handBack_ == w) handBack_ = nullptr;
        });
    }
    TakeKeys();
}

bool TFoOrvex::handleKey(QKeyEvent* e)
{
    if (ProgramEndRequested || EingabeAktiv || saving_) return false;
    if (e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) return false;
    switch (e->key()) {
    case Qt::Key_Space: control_.FunctionKey(); return true;
    case Qt::Key_B: toggleToolWindow(panelLink_); return true;
    case Qt::Key_I: toggleToolWindow(adc_); return true;
    case Qt::Key_M: toggleToolWindow(instrument_); return true;
    case Qt::Key_S: control_.StartStop(); return true;
    case Qt::Key_F1:
        params::EditProgramIni(this);
        TakeKeys();
        return true;
    case Qt::Key_F2: top_->XYTbtn->click(); return true;
    case Qt::Key_F3: top_->Speichernbtn->click(); return true;
    case Qt::Key_F4: top_->Printbtn->click(); return true;
    case Qt::Key_F5: openArchive(); return true;
    default: return false;
    }
}

void TFoOrvex::closeEvent(QCloseEvent* e)
{
    if (!ending_) {
        // The close button asks for the end; the end sequence closes the window.
        e->ignore();
        EndeClick();
        return;
    }
    e->accept();
}

bool TFoOrvex::UnsavedPoints() const
{
    const int index = Acquisition().StoredIndex();
    return index >= 0 && !(savedSeries_ == series_ && savedIndex_ == index);
}

void TFoOrvex::EndeClick()
{
    if (ProgramEndRequested || ending_ || askingEnd_) return;
    if (UnsavedPoints()) {
        askingEnd_ = true;
        const bool leave = AchtungJaNein(TranslateText(QStringLiteral("Kennlinie nicht gespeichert. Trotzdem beenden?")));
        askingEnd_ = false;
        if (!leave || ProgramEndRequested) {
            TakeKeys();
            return;
        }
    }
    ShowProgramEnd();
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
