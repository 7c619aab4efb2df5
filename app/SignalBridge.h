#pragma once
// SIGTERM and SIGINT ask for the end of the program like the close button, so the
// station is switched off in order. The handlers are installed before anything else
// and only note the signal and write to a pipe; the main thread does the rest as soon
// as its event loop runs (also inside a start-up message box).
#include <QObject>

class QSocketNotifier;

namespace orvex {

class SignalBridge : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; call first thing in main, before the application object.
    static void Install();
    // A signal has arrived since the start.
    static bool Received();

    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

signals:
    void endRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvex
