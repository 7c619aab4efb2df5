#pragma once
// The virtual station: the instrument on one serial line, the operator panel on a
// second, the test object, and the scope block it fills on every trigger pulse.
#include "Instrument.h"
#include "PtyLink.h"
#include "PulseGenerator.h"
#include "ScopeShared.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace sim {

struct StationOptions {
    QString instrumentPath, panelPath, scopePath, transcriptPath;
    double pulseHz = 0;  // 0: the instrument's own rate
    // ScpIsRunning stays true until the block is read (else: until it is complete).
    bool runningUntilRead = true;
    std::string object = "varistor-470";
};

struct StationStatus {
    bool outputOn = false;
    int vr = 0, ir = 0, rr = 0, br = 0, setpoint = 0;
    std::uint64_t pulses = 0, delivered = 0, missed = 0;
    int libraryInits = 0;
    std::uint64_t closes = 0;
    bool silent = false, noTrigger = false, instrumentPlugged = true;
    std::string object;
};

class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(StationOptions options, QObject* parent = nullptr);
    ~Station() override;

    bool start(QString& error);
    void stop();

    // Operator actions, as the window and the headless commands give them.
    void panelLine(const QString& line);
    void fault(const QString& code);          // "ZE0" … "ZE9", "ZF"
    void setSilent(bool on);
    void setNoTrigger(bool on);
    bool setObject(const std::string& name);
    void unplug(bool panel = false);
    void replug(bool panel = false);
    void setPulseHz(double hz);
    void setRunningUntilRead(bool untilRead);
    // The next block the scope delivers holds a sample that is not a number.
    void scopeNan() { nanNext_ = true; }
    // One text command of the headless mode; false for "quit".
    bool command(const QString& line, QString& answer);

    StationStatus status() const;
    const VirtualInstrument& instrument() const { return instrument_; }

signals:
    void changed();

private:
    void onInstrumentBytes(const QByteArray& bytes);
    void sendReplies(const std::vector<std::string>& lines);
    void transcript(const char* side, char direction, const QByteArray& text);
    void pulseLoop();
    void firePulse(PulseGenerator& generator);
    void drainScopeNotes();
    QString rendezvousPath() const;

    StationOptions options_;
    PtyLink* instrumentLink_ = nullptr;
    PtyLink* panelLink_ = nullptr;

    mutable std::mutex mutex_;  // instrument state and the test object
    VirtualInstrument instrument_;
    TestObject object_;
    std::uint64_t objectVersion_ = 1;
    std::atomic<bool> silent_{false}, noTrigger_{false}, nanNext_{false};
    std::atomic<double> pulseHz_{0};

    ScopeShared* shared_ = nullptr;
    int sharedFd_ = -1;
    std::string shmName_;
    std::thread pulseThread_;
    std::atomic<bool> running_{false};
    std::uint64_t notesRead_ = 0;  // main thread
    QTimer* notes_ = nullptr;

    std::mutex transcriptMutex_;
    QFile transcript_;
    std::int64_t startNs_ = 0;
};

}  // namespace sim
