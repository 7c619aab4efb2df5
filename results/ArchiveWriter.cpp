#include "ArchiveWriter.h"

#include <QThread>

namespace orvex {

TArchiveDelivery::TArchiveDelivery(QString target, QString outboxFile, TLog log)
    : target_(std::move(target)), outboxFile_(std::move(outboxFile)), log_(std::move(log))
{
}

TArchiveDelivery::~TArchiveDelivery() = default;

TArchive* TArchiveDelivery::archive()
{
    if (archive_ && archive_->isOpen()) return archive_.get();
    archive_ = std::make_unique<TArchive>(target_);
    QString why;
    if (archive_->open(&why)) return archive_.get();
    archive_.reset();
    failure(why);
    return nullptr;
}

TArchive* TArchiveDelivery::outbox()
{
    if (outbox_) return outbox_.get();
    auto o = std::make_unique<TArchive>(outboxFile_);
    QString why;
    if (!o->open(&why)) {
        if (log_) log_(QStringLiteral("Error"), QStringLiteral("Archiv-Ausgang ") + outboxFile_ + QStringLiteral(": ") + why);
        return nullptr;
    }
    outbox_ = std::move(o);
    return outbox_.get();
}

void TArchiveDelivery::failure(const QString& why)
{
    if (!failing_ && log_) log_(QStringLiteral("Error"), QStringLiteral("Archiv nicht erreichbar: ") + why);
    failing_ = true;
}

bool TArchiveDelivery::submit(const TArchiveSeries& s)
{
    // Nothing may overtake a series that waits: a new one queues behind the others.
    if (pending() == 0) {
        if (TArchive* a = archive()) {
            if (a->store(s) != TStoreResult::Failed) {
                failing_ = false;
                if (log_) log_(QStringLiteral("Info"), QStringLiteral("Archiviert: ") + s.stem + QStringLiteral(" (") + s.id + u')');
                return true;
            }
            failure(a->lastError());
            archive_.reset();
        }
    }
    TArchive* o = outbox();
    if (!o || o->store(s) == TStoreResult::Failed) {
        if (log_) log_(QStringLiteral("Error"), QStringLiteral("Archiv: Messreihe ") + s.stem + QStringLiteral(" nicht gesichert: ") +
                                              (o ? o->lastError() : QStringLiteral("kein Ausgang")));
        return false;
    }
    deliverPending();
    return true;
}

void TArchiveDelivery::deliverPending()
{
    TArchive* o = outbox();
    if (!o) return;
    for (const QString& id : o->ids()) {
        TArchive* a = archive();
        if (!a) return;
        const std::optional<TArchiveSeries> s = o->read(id);
        if (!s) return;
        if (a->store(*s) == TStoreResult::Failed) {
            failure(a->lastError());
            archive_.reset();
            return;
        }
        failing_ = false;
        // Removed only after the archive holds it; a crash in between delivers it again,
        // and the archive keeps it once.
        o->remove(id);
        if (log_) log_(QStringLiteral("Info"), QStringLiteral("Archiv: geliefert ") + s->stem + QStringLiteral(" (") + id + u')');
    }
}

int TArchiveDelivery::pending()
{
    TArchive* o = outbox();
    if (!o) return -1;
    const std::optional<qint64> n = o->count();
    return n ? int(*n) : -1;
}

class TArchiveWriter::Worker : public QObject {
public:
    Worker(TArchiveWriter* owner, QString target, QString outboxFile) : owner_(owner), target_(std::move(target)), outboxFile_(std::move(outboxFile)) {}
    void start()
    {
        delivery_ = std::make_unique<TArchiveDelivery>(target_, outboxFile_, [this](const QString& l, const QString& t) {
            emit owner_->logLine(l, t);
        });
        retry_ = new QTimer(this);
        retry_->setInterval(2000);
        connect(retry_, &QTimer::timeout, this, [this] { round({}); });
        round({});
    }
    // One round: the new series (if any), then whatever waits.
    void round(std::optional<TArchiveSeries> s)
    {
        // The fingerprint hashes every point: done here, not on the window's time.
        if (s && s->fingerprint.isEmpty()) s->fingerprint = SeriesFingerprint(s->test, s->number, s->U, s->I);
        if (s) delivery_->submit(*s);
        else delivery_->deliverPending();
        const int n = delivery_->pending();
        if (n != last_) emit owner_->pendingChanged(n);
        last_ = n;
        if (n > 0) retry_->start();
        else retry_->stop();
    }

private:
    TArchiveWriter* owner_;
    QString target_, outboxFile_;
    std::unique_ptr<TArchiveDelivery> delivery_;
    QTimer* retry_ = nullptr;
    int last_ = 0;
};

TArchiveWriter::TArchiveWriter(QString target, QString outboxFile) : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("archive"));
    worker_ = new Worker(this, std::move(target), std::move(outboxFile));
    worker_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->start(); }, Qt::QueuedConnection);
}

TArchiveWriter::~TArchiveWriter()
{
    drain();  // a series handed over just before the end still reaches the archive or the outbox
    thread_->quit();
    thread_->wait();
}

void TArchiveWriter::submit(TArchiveSeries s)
{
    QMetaObject::invokeMethod(worker_, [w = worker_, s = std::move(s)]() mutable { w->round(std::move(s)); },
                              Qt::QueuedConnection);
}

void TArchiveWriter::drain()
{
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace orvex
