#include "SerialLinkWindow.h"

#include "LineLog.h"
#include "PortLamps.h"
#include "Startup.h"
#include "Timing.h"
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
    setWindowTitle(caption);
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
}

bool TSerialLinkWindow::OpenPort(bool evenWhenEnding)
{
    if (ProgramEndRequested && !evenWhenEnding) return false;
    if (port_.isOpen()) return true;
    settings_.ApplyTo(port_);
    if (!port_.open(QIODevice::ReadWrite)) return false;
    // Without handshake DTR and RTS stay inactive; a pseudo-terminal has neither.
    if (settings_.FlowControl == QLatin1String("None")) {
        port_.setDataTerminalReady(false);
        port_.setRequestToSend(false);
    }
    PortOpened();
    lamps_->SetConnected(true);
    DelayMs(200);
    return port_.isOpen();
}

bool TSerialLinkWindow::ClosePort()
{
    if (port_.isOpen()) {
        PortClosing();
        port_.close();
        lamps_->SetConnected(false);
        DelayMs(200);
    }
    return !port_.isOpen();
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
        // the next command opens it anew.
        if (port_.isOpen()) {
            PortClosing();
            port_.close();
            lamps_->SetConnected(false);
        }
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
    BoundBuffer(RxBuffer, kRxLimit);
    for (const QByteArray& line : lines) {
        if (ProgramEndRequested) return;
        HandleLine(line);
    }
}

void TSerialLinkWindow::LogLine(const QString& line) { log_->LogLine(line); }
QStringList TSerialLinkWindow::LogLines() const { return log_->Lines(); }

void TSerialLinkWindow::ShowPlaced()
{
    const int screenHeight = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().height() : 1024;
    setGeometry(left_, screenHeight - 401, 250, 400);
    show();
}

void TSerialLinkWindow::Toggle(QWidget* keepFocus)
{
    if (isVisible()) {
        hide();
        return;
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ShowPlaced();
    if (keepFocus) keepFocus->activateWindow();
}

void TSerialLinkWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->text().compare(QString(QLatin1Char(hideKey_)), Qt::CaseInsensitive) == 0) hide();
    e->accept();
}

}  // namespace orvex
