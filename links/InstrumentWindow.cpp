#include "InstrumentWindow.h"

#include "LastResort.h"

#include "InputDialog.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "PortLamps.h"
#include "SettingsModel.h"
#include "Startup.h"
#include "Translate.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QThread>

#include <cerrno>
#include <unistd.h>

namespace orvex {
namespace {
QPointer<TFoMessgeraet> instance;
}

TFoMessgeraet* FoMessgeraet() { return instance; }

TFoMessgeraet::TFoMessgeraet(QWidget* parent)
    : TSerialLinkWindow(QStringLiteral("MESSGERAET"), QStringLiteral("Orvex"), QStringLiteral("9600"), 450, 'm', parent)
{
    setObjectName(QStringLiteral("FoMessgeraet"));
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    commandLabel_ = new QLabel(bar);
    row->addWidget(commandLabel_);
    command_ = new QLineEdit(bar);
    row->addWidget(command_, 1);
    // S in the command field is text: the window says that the output is on, and Esc
    // gives the keys back to the main window, where S switches it off.
    outputOn_ = NewHighVoltageSign(bar, true);
    outputOn_->hide();
    row->addWidget(outputOn_);
    layout_->insertWidget(0, bar);
    connect(command_, &QLineEdit::returnPressed, this, [this] { SendCommand(command_->text()); });
    instance = this;
    Retranslate();
}

void TFoMessgeraet::Retranslate()
{
    TSerialLinkWindow::Retranslate();
    commandLabel_->setText(TranslateDesign(objectName(), QStringLiteral("Kommando")));
    outputOn_->setText(TranslateText(QStringLiteral("HV ein")));
    outputOn_->setToolTip(TranslateText(QStringLiteral("Hochspannung ein: Esc, dann S schaltet sie ab")));
}

QWidget* TFoMessgeraet::CommandField() const { return command_; }

void TFoMessgeraet::setOutput(bool on)
{
    awaitingState_ = false;
    if (state_) {
        if (state_->MessungAktiv == on) return;
        state_->SetMessungAktiv(on);
    }
    outputOn_->setVisible(on);
    emit outputChanged(on);
}

void TFoMessgeraet::Bind(TOperatorSettings* settings, TMeasurementState* state, std::function<void()> updateDisplay,
                         std::function<void(const QString&)> trayHint)
{
    settings_ = settings;
    state_ = state;
    updateDisplay_ = std::move(updateDisplay);
    trayHint_ = std::move(trayHint);
}

// A line that is back with an "X" waiting gets that "X" before anything else can be
// written, from either thread, whoever opened it (the retry or a command).
void TFoMessgeraet::PortOpened()
{
    {
        std::lock_guard g(writeMutex_);
        fd_ = int(port_.handle());
        lastresort::SetInstrumentFd(fd_);
        if (!offPending_ || !writeFramed("X;")) return;
        offPending_ = false;
    }
    written("X;");
    if (!lostWhileOn_) return;
    lostWhileOn_ = false;
    // Told once the line is settled, not inside the opening.
    QPointer<TFoMessgeraet> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (!self || ProgramEndRequested) return;
        const TShownText off(QStringLiteral("Hochspannung abgeschaltet: Verbindung zum Messgerät war unterbrochen"));
        ShowError(off.Shown(), 0, true);
        self->holdLossMessage_ = true;  // the instrument's "Z0" to this "X" does not release it
        emit self->switchedOffAfterLoss(off);
    }, Qt::QueuedConnection);
}

void TFoMessgeraet::PortClosing()
{
    std::lock_guard g(writeMutex_);
    fd_ = -1;
    lastresort::SetInstrumentFd(-1);
}

bool TFoMessgeraet::writeFramed(const QByteArray& framed)
{
    // Called with writeMutex_ held. Written straight to the line: a trip's "X" must
    // not wait behind the user interface.
    qsizetype done = 0;
    while (done < framed.size()) {
        const ssize_t n = ::write(fd_, framed.constData() + done, size_t(framed.size() - done));
        if (n > 0) done += n;
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) QThread::usleep(100);
        else return false;
    }
    return true;
}

void TFoMessgeraet::SendCommand(const QString& command) { send(command, false); }
void TFoMessgeraet::SendShutdownCommand(const QString& command) { send(command, true); }

void TFoMessgeraet::send(const QString& command, bool shutdown)
{
    if (ProgramEndRequested && !shutdown) return;
    const QByteArray framed = command.toLatin1() + ';';
    if (QThread::currentThread() != thread()) {
        {
            std::lock_guard g(writeMutex_);
            if (fd_ >= 0 && queued_ == 0 && writeFramed(framed)) {
                QPointer<TFoMessgeraet> self(this);
                QMetaObject::invokeMethod(this, [self, framed] {
                    if (self) self->written(framed);
                }, Qt::QueuedConnection);
                return;
            }
            ++queued_;
        }
        // The port is closed or the write failed: the main thread opens it and sends,
        // in order, or holds the "X" until the line is back.
        QPointer<TFoMessgeraet> self(this);
        QMetaObject::invokeMethod(this, [self, framed, shutdown] {
            if (!self) return;
            {
                std::lock_guard g(self->writeMutex_);
                --self->queued_;
            }
            self->sendOnMain(framed, shutdown);
        }, Qt::QueuedConnection);
        return;
    }
    sendOnMain(framed, shutdown);
}

void TFoMessgeraet::sendOnMain(const QByteArray& framed, bool shutdown)
{
    if (ProgramEndRequested && !shutdown) return;
    // The shutdown commands open a closed line even though the end was requested:
    // switching the high voltage off matters most then.
    if (!port_.isOpen() && !OpenPort(shutdown)) {
        if (!shutdown) lineDown(framed);
        return;
    }
    bool ok;
    {
        std::lock_guard g(writeMutex_);
        ok = fd_ >= 0 && writeFramed(framed);
    }
    if (ok) {
        written(framed);
        return;
    }
    LineLost();
    if (!shutdown) lineDown(framed);
}

void TFoMessgeraet::written(const QByteArray& framed)
{
    if (framed == "O;") awaitingState_ = true;
    lamps_->Sent();
    LogLine(QStringLiteral("-> ") + VisibleText(framed));
}

// The line is down: an "X" waits for it and goes first when it is back; anything else
// is dropped with a word to the operator, never sent later out of its context.
void TFoMessgeraet::lineDown(const QByteArray& framed)
{
    if (framed == "X;") {
        offPending_ = true;
        return;
    }
    ShowError(TranslateText(QStringLiteral("Messgerät nicht verbunden, Kommando nicht gesendet: ")) + VisibleText(framed),
              0, false);
}

// The line went away with the output on (or being switched on): the program has lost
// control of it, so the first command on the line when it is back is "X".
void TFoMessgeraet::LosingLine()
{
    if ((state_ && state_->MessungAktiv) || awaitingState_) {
        offPending_ = true;
        lostWhileOn_ = true;
    }
}

void TFoMessgeraet::Reconnected()
{
    // The instrument may have changed while the line was down: it reports everything anew.
    SendCommand(QStringLiteral("A"));
}

void TFoMessgeraet::HandleLine(const QByteArray& line)
{
    FollowUpCommand.clear();
    LogLine(QStringLiteral("<- ") + QString::fromLatin1(line));
    ParseReply(line);
    if (!FollowUpCommand.isEmpty()) SendCommand(FollowUpCommand);
}

void TFoMessgeraet::ParseReply(const QByteArray& line)
{
    if (ProgramEndRequested) return;
    const ParsedReply r = ParseReplyLine(line);
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    switch (r.state) {
    case ParsedReply::State::Off:
    case ParsedReply::State::On: {
        const bool on = r.state == ParsedReply::State::On;
        setOutput(on);
        if (trayHint_) trayHint_(Startup().BuildInfo);
        if (on) holdLossMessage_ = false;
        if (active && !holdLossMessage_) ReleaseMessage();
        break;
    }
    case ParsedReply::State::Error: {
        setOutput(false);
        // A text as shipped speaks the language in force; the operator's own stays as written.
        const QString& configured = Fehlertexte[r.errorDigit];
        TShownText error(configured, {}, configured != shippedTexts_[r.errorDigit]);
        // An error without a text of its own is named by its code, never shown empty. The
        // code is part of the text: "Fehler " alone would share its key with the message
        // window's caption " F e h l e r " and could be shown as that.
        if (configured.trimmed().isEmpty()) error = TShownText(QStringLiteral("Fehler ") + QString::fromLatin1(r.errorCode));
        const QString text = error.Shown();
        if (trayHint_) trayHint_(text);
        if (active) ShowError(text, 0, false);
        emit instrumentError(error);
        FollowUpCommand = QStringLiteral("X");
        break;
    }
    case ParsedReply::State::None: break;
    }
    if (!r.changedSettings() || !settings_) return;
    if (r.vr) checkIndex("VR", *r.vr, settings_->Spannungsbereiche), settings_->SpannungsBereich.Value = *r.vr;
    if (r.ir) checkIndex("IR", *r.ir, settings_->Strombereiche), settings_->Strombereich.Value = *r.ir;
    if (r.rr) checkIndex("RR", *r.rr, settings_->Messraten), settings_->Messrate.Value = *r.rr;
    if (r.br) checkIndex("BR", *r.br, settings_->MessElemente), settings_->MessElement.Value = *r.br;
    if (r.setpoint) settings_->SpannungsSollwertManuell.Value = *r.setpoint;
    if (!ProgramEndRequested && updateDisplay_) updateDisplay_();
}

// The display keeps the nearest entry for an index beyond its list; the operator is
// told, since the scaling is then not what the instrument uses.
void TFoMessgeraet::checkIndex(const char* code, int value, const QStringList& list)
{
    if (value >= 0 && value < list.size()) return;
    ShowError(TranslateText(QStringLiteral("Ungültiger Bereich vom Messgerät: ")) + QLatin1String(code) +
              QString::number(value), 0, false);
}

}  // namespace orvex
