#include "InstrumentWindow.h"

#include "MeasurementState.h"
#include "MessageWindow.h"
#include "PortLamps.h"
#include "SettingsModel.h"
#include "Startup.h"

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
    row->addWidget(new QLabel(QStringLiteral("Kommando"), bar));
    command_ = new QLineEdit(bar);
    row->addWidget(command_, 1);
    layout_->insertWidget(0, bar);
    connect(command_, &QLineEdit::returnPressed, this, [this] { SendCommand(command_->text()); });
    instance = this;
}

void TFoMessgeraet::Bind(TOperatorSettings* settings, TMeasurementState* state, std::function<void()> updateDisplay,
                         std::function<void(const QString&)> trayHint)
{
    settings_ = settings;
    state_ = state;
    updateDisplay_ = std::move(updateDisplay);
    trayHint_ = std::move(trayHint);
}

void TFoMessgeraet::PortOpened()
{
    std::lock_guard g(writeMutex_);
    fd_ = int(port_.handle());
}

void TFoMessgeraet::PortClosing()
{
    std::lock_guard g(writeMutex_);
    fd_ = -1;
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
            if (fd_ >= 0 && queued_ == 0) {
                if (writeFramed(framed)) {
                    QPointer<TFoMessgeraet> self(this);
                    QMetaObject::invokeMethod(this, [self, framed] {
                        if (!self) return;
                        self->lamps_->Sent();
                        self->LogLine(QStringLiteral("-> ") + VisibleText(framed));
                    }, Qt::QueuedConnection);
                }
                return;
            }
            ++queued_;
        }
        // The port is closed: the main thread opens it and sends, in order.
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
    if (!port_.isOpen() && !OpenPort(shutdown)) return;
    bool written;
    {
        std::lock_guard g(writeMutex_);
        written = fd_ >= 0 && writeFramed(framed);
    }
    if (!written) return;
    lamps_->Sent();
    LogLine(QStringLiteral("-> ") + VisibleText(framed));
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
    case ParsedReply::State::On:
        if (state_) state_->SetMessungAktiv(r.state == ParsedReply::State::On);
        if (trayHint_) trayHint_(Startup().BuildInfo);
        if (active) ReleaseMessage();
        break;
    case ParsedReply::State::Error: {
        if (state_) state_->SetMessungAktiv(false);
        const QString text = Fehlertexte[r.errorDigit];
        if (trayHint_) trayHint_(text);
        if (active) ShowError(text, 0, false);
        FollowUpCommand = QStringLiteral("X");
        break;
    }
    case ParsedReply::State::None: break;
    }
    if (!r.changedSettings() || !settings_) return;
    if (r.vr >= 0) settings_->SpannungsBereich.Value = r.vr;
    if (r.ir >= 0) settings_->Strombereich.Value = r.ir;
    if (r.rr >= 0) settings_->Messrate.Value = r.rr;
    if (r.br >= 0) settings_->MessElement.Value = r.br;
    if (r.setpoint >= 0) settings_->SpannungsSollwertManuell.Value = r.setpoint;
    if (!ProgramEndRequested && updateDisplay_) updateDisplay_();
}

}  // namespace orvex
