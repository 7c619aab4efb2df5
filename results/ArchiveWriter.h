#pragma once
// Getting each saved series into the archive without ever holding up a save or losing
// one. A series goes straight to the archive while nothing waits; when the archive
// cannot be reached (server down, network gone, disk full) it goes into a local outbox
// (an SQLite file of the same schema) and is delivered from there in order, with its
// own id, once the archive answers again. A delivery repeated after a crash stores the
// series once (the archive keeps one series per id) and every write is one transaction,
// so a killed program leaves no half series anywhere.
#include "Archive.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace orvex {

// The delivery itself, on whatever thread calls it.
class TArchiveDelivery {
public:
    // Log texts: each failure once until a delivery succeeds again, each delivery.
    using TLog = std::function<void(const QString& level, const QString& text)>;
    TArchiveDelivery(QString target, QString outboxFile, TLog log = {});
    ~TArchiveDelivery();
    // False only when the series is in neither the archive nor the outbox.
    bool submit(const TArchiveSeries& s);
    // Delivers what waits in the outbox, oldest first; stops at the first failure.
    void deliverPending();
    // Series waiting in the outbox (-1 when the outbox cannot be read).
    int pending();

private:
    TArchive* archive();  // opened on demand, dropped after a failure
    TArchive* outbox();
    void failure(const QString& why);
    QString target_, outboxFile_;
    TLog log_;
    std::unique_ptr<TArchive> archive_, outbox_;
    bool failing_ = false;
};

// The delivery on its own thread for the main window: series are handed over by
// `submit` from any thread; the waiting count and log lines come back as signals.
class TArchiveWriter : public QObject {
    Q_OBJECT
public:
    TArchiveWriter(QString target, QString outboxFile);
    // Waits for what was handed over, but not for a delivery that hangs (a server that
    // holds it): after `endWaitMs` the series not yet kept go into the outbox from here,
    // and the thread is left where it hangs (see Abandoned()).
    ~TArchiveWriter() override;
    static constexpr int endWaitMs = 10000;
    // Whether a writer was left with its thread hanging: the process must then end
    // without tearing down the database drivers under it.
    static bool Abandoned();
    void submit(TArchiveSeries s);  // returns at once; an empty fingerprint is made on the way
    // Waits until everything handed over has been tried once (program end, tests).
    void drain();

signals:
    void pendingChanged(int count);
    void logLine(const QString& level, const QString& text);

private:
    class Worker;
    struct Handover;  // shared with the worker, which may outlive a writer left behind
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;  // lives on thread_, deleted when it ends
    QString outboxFile_;
    std::shared_ptr<Handover> handover_;
};

}  // namespace orvex
