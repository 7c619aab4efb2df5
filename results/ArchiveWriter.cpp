#include "ArchiveWriter.h"

#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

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

// What the window's side and the worker share: the series handed over and not yet
// kept, and the writer, which is gone (null) once it left a hanging worker behind.
struct TArchiveWriter::Handover {
    std::mutex mutex;
    std::vector<TArchiveSeries> handed;
    TArchiveWriter* owner = nullptr;
};

class TArchiveWriter::Worker : public QObject {
public:
    Worker(std::shared_ptr<Handover> handover, QString target, QString outboxFile)
        : handover_(std::move(handover)), target_(std::move(target)), outboxFile_(std::move(outboxFile))
    {
    }
    void start()
    {
        delivery_ = std::make_unique<TArchiveDelivery>(target_, outboxFile_, [this](const QString& l, const QString& t) {
            toOwner([&](TArchiveWriter* w) { emit w->logLine(l, t); });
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
        if (s) {
            delivery_->submit(*s);
            // In the archive or the outbox now, or reported lost.
            std::lock_guard g(handover_->mutex);
            std::erase_if(handover_->handed, [&](const TArchiveSeries& h) { return h.id == s->id; });
        } else {
            delivery_->deliverPending();
        }
        const int n = delivery_->pending();
        if (n != last_) toOwner([n](TArchiveWriter* w) { emit w->pendingChanged(n); });
        last_ = n;
        if (n > 0) retry_->start();
        else retry_->stop();
    }

private:
    template <class F>
    void toOwner(F f)
    {
        std::lock_guard g(handover_->mutex);
        if (handover_->owner) f(handover_->owner);
    }
    std::shared_ptr<Handover> handover_;
    QString target_, outboxFile_;
    std::unique_ptr<TArchiveDelivery> delivery_;
    QTimer* retry_ = nullptr;
    int last_ = 0;
};

namespace {
std::atomic<bool> abandoned{false};
}

bool TArchiveWriter::Abandoned() { return abandoned.load(); }

TArchiveWriter::TArchiveWriter(QString target, QString outboxFile)
    : thread_(std::make_unique<QThread>()), outboxFile_(outboxFile), handover_(std::make_shared<Handover>())
{
    handover_->owner = this;
    thread_->setObjectName(QStringLiteral("archive"));
    worker_ = new Worker(handover_, std::move(target), std::move(outboxFile));
    worker_->moveToThread(thread_.get());
    connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->start(); }, Qt::QueuedConnection);
}

TArchiveWriter::~TArchiveWriter()
{
    // A series handed over just before the end still reaches the archive or the outbox.
    const auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(worker_, [done] { done->release(); }, Qt::QueuedConnection);
    if (done->tryAcquire(1, endWaitMs)) {
        thread_->quit();
        thread_->wait();
        return;
    }
    // The delivery hangs (a server that holds it without an error): the program's end
    // does not wait for it. What was handed over and is not yet kept goes into the
    // outbox from here; the next start delivers it, and a delivery that did get through
    // meanwhile is stored once.
    std::vector<TArchiveSeries> rest;
    {
        std::lock_guard g(handover_->mutex);
        rest = handover_->handed;
        handover_->owner = nullptr;  // the worker, should it wake, reports to nobody
    }
    TArchive outbox(outboxFile_);
    QString why;
    int saved = 0;
    if (outbox.open(&why)) {
        for (TArchiveSeries& s : rest) {
            if (s.fingerprint.isEmpty()) s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
            if (outbox.store(s) != TStoreResult::Failed) ++saved;
            else why = outbox.lastError();
        }
    }
    emit logLine(QStringLiteral("Error"),
                 QStringLiteral("Archiv antwortet nicht: Programmende ohne die laufende Lieferung, %1 von %2 Messreihen in den Ausgang")
                         .arg(saved)
                         .arg(rest.size()) +
                     (saved < int(rest.size()) ? QStringLiteral(" (") + why + u')' : QString()));
    abandoned.store(true);
    // The thread stays where it hangs, with its worker; the process ends around it.
    (void)thread_.release();
}

void TArchiveWriter::submit(TArchiveSeries s)
{
    {
        std::lock_guard g(handover_->mutex);
        handover_->handed.push_back(s);
    }
    QMetaObject::invokeMethod(worker_, [w = worker_, s = std::move(s)]() mutable { w->round(std::move(s)); },
                              Qt::QueuedConnection);
}


void TArchiveWriter::drain()
{
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace orvex
