/*
 * Base of the serial windows: it holds the port, its INI settings, a line log and the lamps, and
 * keeps a wanted line open. OpenPort marks the line wanted, resolves the name, applies the
 * settings and opens it. A failure or a lost line starts the one-second reconnect timer, whose
 * retry calls OpenPort again, and Reconnected on success, until ClosePort clears the wish.
 * Received bytes are cut into lines for the subclass's HandleLine. ProgramEndRequested stops
 * reading, retrying and new opens.
 */
#include "SerialLinkWindow.h"

#include "InfoPlacement.h"
#include "LineLog.h"
#include "Log.h"
#include "MessageWindow.h"
#include "PortLamps.h"
#include "PortList.h"
#include "Startup.h"
#include "Timing.h"
#include "Translate.h"
#include "Wire.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace orvex {

TSerialLinkWindow::TSerialLinkWindow(const QString& section, const QString& caption, const QString& defaultBaud,
                                     int left, char hideKey, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), left_(left), hideKey_(hideKey)
{
    caption_ = caption;
    section_ = section;
    // This is set before Load, which takes the current values as defaults for missing or unknown
    // keys, so this window's baud rate is the fallback.
    settings_.BaudRate = defaultBaud;
    settings_.Load(section);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    log_ = new TLineLog(this);
    log_->setFocusPolicy(Qt::NoFocus);
    layout_->addWidget(log_, 1);
    lamps_ = new TPortLamps(this);
    layout_->addWidget(lamps_);
    connect(&port_, &QSerialPort::readyRead, this, &TSerialLinkWindow::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TSerialLinkWindow::onError);
    reconnect_.setInterval(kReconnectMs);
    connect(&reconnect_, &QTimer::timeout, this, &TSerialLinkWindow::retry);
    connect(&Translator(), &TTranslator::languageChanged, this, &TSerialLinkWindow::Retranslate);
}

void TSerialLinkWindow::Retranslate()
{
    setWindowTitle(TranslateDesign(objectName(), caption_));
    lamps_->Retranslate(objectName());
}

void TSerialLinkWindow::reportOnce(const QString& text)
{
    // Each distinct text reaches the operator only once for the life of the window; otherwise the
    // retry would repeat it every second.
    if (reported_.contains(text)) return;
    reported_ << text;
    LogLine(text);
    ShowError(text, 0, false);
}

bool TSerialLinkWindow::OpenPort(bool evenWhenEnding)
{
    if (ProgramEndRequested && !evenWhenEnding) return false;
    if (port_.isOpen()) return true;
    // An open during the end does not mark the line wanted, so its failure starts no retry.
    if (!ProgramEndRequested) wanted_ = true;
    // A name from a Windows INI or an adapter not plugged in: the reason, with the
    // ports there are, goes into the log once and stays readable for the standing state.
    const TPortChoice choice = ChoosePort(settings_.Port);
    portProblem_ = choice.problem;
    if (choice.device.isEmpty()) {
        // Each problem is logged once per distinct text, because the retry meets the same problem
        // every second.
        if (!loggedProblems_.contains(choice.problem)) {
            loggedProblems_ << choice.problem;
            WriteLog(QStringLiteral("Info"), section_ + QStringLiteral(": ") + choice.problem);
            LogLine(choice.problem);
        }
        if (wanted_ && !ProgramEndRequested && !reconnect_.isActive()) reconnect_.start();
        return false;
    }
    settings_.ApplyTo(port_);
    // This comes after ApplyTo, which sets the configured name; the resolved device has to win.
    port_.setPortName(choice.device);
    if (!port_.open(QIODevice::ReadWrite)) {
        // A missing device is the normal state of an unplugged line (the instrument
        // shows it as a standing state); any other reason is told once.
        if (port_.error() != QSerialPort::DeviceNotFoundError)
            reportOnce(windowTitle() + QStringLiteral(": ") + TranslateText(QStringLiteral("Port kann nicht geöffnet werden: ")) +
                       settings_.Port + QStringLiteral(" (") + port_.errorString() + u')');
        port_.clearError();
        if (wanted_ && !ProgramEndRequested && !reconnect_.isActive()) reconnect_.start();
        return false;
    }
    // Without handshake DTR and RTS stay inactive; a pseudo-terminal has neither.
    if (settings_.FlowControl == QLatin1String("None")) {
        port_.setDataTerminalReady(false);
        port_.setRequestToSend(false);
    }
    reconnect_.stop();
    PortOpened();
    lamps_->SetConnected(true);
    emit connectionChanged(true);
    DelayMs(200);
    return port_.isOpen();
}

void TSerialLinkWindow::retry()
{
    if (ProgramEndRequested || port_.isOpen()) {
        reconnect_.stop();
        return;
    }
    // Reconnected runs only here, so the first successful open does not call it.
    if (OpenPort()) Reconnected();
}

bool TSerialLinkWindow::ClosePort()
{
    reconnect_.stop();
    // Clearing the wish means a later error or lost line starts no retry. The call returns true
    // also when the line was already closed.
    wanted_ = false;
    if (port_.isOpen()) {
        PortClosing();
        port_.close();
        lamps_->SetConnected(false);
        emit connectionChanged(false);
        DelayMs(200);
    }
    return !port_.isOpen();
}

void TSerialLinkWindow::LineLost()
{
    if (port_.isOpen()) {
        LosingLine();
        PortClosing();
        port_.close();
        lamps_->SetConnected(false);
        emit connectionChanged(false);
    }
    // wanted_ is kept, so a line that went away is retried each second until it opens or ClosePort
    // runs.
    if (wanted_ && !ProgramEndRequested && !reconnect_.isActive()) reconnect_.start();
}

void TSerialLinkWindow::onError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::UnsupportedOperationError:  // modem lines on a pseudo-terminal
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::WriteError:
        // The line went away: close at once (Qt would report it again and again);
        // the retry opens it anew.
        LineLost();
        return;
    default:
        return;
    }
}

void TSerialLinkWindow::onReadyRead()
{
    if (ProgramEndRequested) return;
    RxBuffer += port_.readAll();
    lamps_->Received();
    const QList<QByteArray> lines = TakeLines(RxBuffer);
    // The buffer is bounded after TakeLines, so only the unterminated rest is cut; 5000 bytes
    // without a line end keep their newest 4096.
    BoundBuffer(RxBuffer, kRxLimit);
    for (const QByteArray& line : lines) {
        // This is checked for each line, because a handler may request the end in the middle of a
        // batch.
        if (ProgramEndRequested) return;
        HandleLine(line);
    }
}

void TSerialLinkWindow::LogLine(const QString& line) { log_->LogLine(line); }
QStringList TSerialLinkWindow::LogLines() const { return log_->Lines(); }

void TSerialLinkWindow::ShowPlaced()
{
    setGeometry(InfoWindowGeometry(left_, QSize(250, 400)));
    show();
}

void TSerialLinkWindow::keyPressEvent(QKeyEvent* e)
{
    // The hide key matches either case, e.g. 'b' and 'B'; every key is accepted, so none goes
    // further.
    if (e->text().compare(QString(QLatin1Char(hideKey_)), Qt::CaseInsensitive) == 0) hide();
    e->accept();
}

}  // namespace orvex
