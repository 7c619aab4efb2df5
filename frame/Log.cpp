#include "Log.h"

#include "Ansi.h"
#include "Config.h"
#include "Hooks.h"
#include "SafeFile.h"
#include "Startup.h"
#include "TextFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace orvex {

TVxLogFile::TVxLogFile(Setup setup) : setup_(std::move(setup))
{
    dayText_ = setup_.now().toString(QStringLiteral("yyMMdd"));
    Open();
}

TVxLogFile::~TVxLogFile()
{
    opened_ = false;
    logWasOpened_ = true;
    Flush();
    if (stream_.isOpen()) {
        writeBookkeeping("Closed Logfile ");
        stream_.close();
    }
}

QString TVxLogFile::TimeStamp(const QTime& t)
{
    return ZeroPad(t.hour(), 2) + u':' + ZeroPad(t.minute(), 2) + u':' + ZeroPad(t.second(), 2) + u':' +
           ZeroPad(t.msec(), 3);
}

QByteArray TVxLogFile::FilterLine(const QString& line)
{
    QByteArray bytes = ToAnsi(line);
    for (char& ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool kept = b == 181 || b == 196 || b == 214 || b == 220 || b == 223 || b == 228 || b == 246 || b == 252;
        if (b < 32 || (b > 128 && !kept)) ch = ' ';
    }
    return bytes;
}

QString TVxLogFile::EntryLine(const TLogItem& item)
{
    return TimeStamp(item.Time.time()) + u';' + item.Category + u';' + item.Text;
}

bool TVxLogFile::writeBookkeeping(const char* what)
{
    const QString line = TimeStamp(setup_.now().time()) + QStringLiteral(";LOG       ;") + QLatin1String(what) +
                         logFileName_ + u';';
    const QByteArray bytes = ToAnsi(line) + "\r\n";
    const bool ok = stream_.write(bytes) == bytes.size();
    stream_.flush();
    return ok;
}

void TVxLogFile::Open()
{
    if (setup_.endRequested()) return;
    const QDir dir(setup_.directory);
    logFileName_ = dir.filePath(setup_.baseName + u'_' + dayText_ + QStringLiteral(".Log"));
    if (!QFile::exists(logFileName_)) {
        stream_.setFileName(logFileName_);
        if (stream_.open(QIODevice::WriteOnly)) {
            writeBookkeeping("Create Logfile ");
            stream_.close();
        }
    }
    const QString iniCopy = dir.filePath(setup_.baseName + QStringLiteral("_Vendrick_") + dayText_ + QStringLiteral(".ini"));
    if (!QFile::exists(iniCopy) && setup_.iniLines) SafeWriteFile(iniCopy, JoinAnsiLines(setup_.iniLines()));
    stream_.setFileName(logFileName_);
    // Unbuffered: a write that fails is seen at once and can be taken back.
    if (!stream_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return;
    // Another instance with the same name holds the day's file: this one drops its entries.
    if (::flock(stream_.handle(), LOCK_EX | LOCK_NB) != 0) {
        stream_.close();
        return;
    }
    stream_.seek(stream_.size());
    writeBookkeeping("Open Logfile ");
    opened_ = true;
    logWasOpened_ = true;
}

void TVxLogFile::log(const QString& category, const QString& text, const QDateTime& time)
{
    if (!opened_) return;
    const QString trimmed = TrimControl(text);
    std::lock_guard guard(lock_);
    if (!queue_.empty() && queue_.back().Text == trimmed) return;
    queue_.push_back({time, PadRight(category, 10), trimmed});
}

bool TVxLogFile::Flush()
{
    if (!logWasOpened_) return true;
    std::lock_guard guard(lock_);
    while (!queue_.empty()) {
        // The entries of one day go into that day's file in one write.
        CheckDate(queue_.front().Time);
        if (!stream_.isOpen()) return false;
        const QString day = dayText_;
        QByteArray bytes;
        std::size_t count = 0;
        for (const TLogItem& item : queue_) {
            if (dayOf(item.Time) != day) break;
            bytes += FilterLine(EntryLine(item)) + "\r\n";
            ++count;
        }
        // A write that fails (full disk) is taken back whole: the file keeps its
        // earlier lines and the entries stay queued for the next flush.
        const qint64 before = stream_.size();
        const bool written = stream_.write(bytes) == bytes.size() && stream_.flush() && ::fsync(stream_.handle()) == 0;
        if (!written) {
            lastError_ = stream_.errorString();
            stream_.unsetError();
            stream_.resize(before);
            stream_.seek(before);
            return false;
        }
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(count));
    }
    return true;
}

QString TVxLogFile::dayOf(const QDateTime& time) const
{
    // A time without a date (a clock read while the program is torn down) belongs to
    // the day in force rather than to a file with no date in its name.
    const QString day = time.toString(QStringLiteral("yyMMdd"));
    return day.isEmpty() ? dayText_ : day;
}

void TVxLogFile::CheckDate(const QDateTime& time)
{
    const QString day = dayOf(time);
    if (day == dayText_) return;
    if (stream_.isOpen()) {
        writeBookkeeping("Closed Logfile ");
        stream_.close();
    }
    dayText_ = day;
    Open();
}

QString SafeFileNamePart(const QString& text)
{
    QString out;
    for (QChar c : TrimControl(text)) {
        if (c == u'/' || c == u'\\' || c.unicode() < 32 || c == u':') out += u'_';
        else out += c;
    }
    while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("_"));
    return out.left(200);
}

// ---- module ----
namespace {

struct LogModule {
    std::mutex mutex;
    std::unique_ptr<TVxLogFile> log;
    std::atomic<TVxLogFile*> current{nullptr};
    std::vector<TLogItem> pending;  // entries of other threads made before the object exists
    bool creationPosted = false;
    bool creating = false;          // entries made while the object is being made wait
    bool failureReported = false;
    QTimer* timer = nullptr;
};

LogModule& module()
{
    static LogModule m;
    return m;
}

bool onMainThread()
{
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

void FlushTimerTimer()
{
    LogModule& m = module();
    m.timer->stop();
    const bool ok = m.log->Flush();
    // A failed write is tried again at the next tick; the operator is told once.
    if (ok) m.failureReported = false;
    else if (!m.failureReported) {
        m.failureReported = true;
        ReportError(QStringLiteral("Logdatei konnte nicht geschrieben werden: ") + m.log->LastError());
    }
    if (!ProgramEndRequested) m.timer->start();
}

// Creates the log object on the main thread, which alone touches the configuration.
void createLog()
{
    LogModule& m = module();
    if (m.log || m.creating) return;
    m.creating = true;
    const StartupValues& s = Startup();
    TVxLogFile::Setup setup;
    setup.directory = s.CommonAppPath;
    setup.baseName = s.Parameters.isEmpty() ? s.ProgramName
                                            : (s.ProgramName + u'_' + SafeFileNamePart(s.Parameters.first())).left(255);
    setup.iniLines = [] {
        const QStringList lines = IniLines();
        IniClose();
        return lines;
    };
    setup.endRequested = [] { return ProgramEndRequested.load(); };
    m.log = std::make_unique<TVxLogFile>(std::move(setup));
    m.creating = false;
    if (QCoreApplication::instance()) {
        m.timer = new QTimer(QCoreApplication::instance());
        // Entries reach the disk within a second, in one write per day and tick: a
        // program that is killed or crashes keeps its record up to then (the trip it
        // just switched off for among it), not only up to the last minute's batch.
        m.timer->setInterval(1000);
        m.timer->setSingleShot(false);
        QObject::connect(m.timer, &QTimer::timeout, m.timer, &FlushTimerTimer);
        m.timer->start();
    }
    std::vector<TLogItem> pending;
    {
        std::lock_guard guard(m.mutex);
        pending.swap(m.pending);
        m.current = m.log.get();
    }
    for (const TLogItem& item : pending) m.log->log(item.Category, item.Text, item.Time);
}

}  // namespace

void WriteLog(const QString& category, const QString& text)
{
    if (!Startup().Logging) return;
    LogModule& m = module();
    const QDateTime now = QDateTime::currentDateTime();
    if (TVxLogFile* log = m.current.load()) {
        log->log(category, text, now);
        return;
    }
    if (onMainThread() && !m.creating) {
        createLog();
        m.log->log(category, text, now);
        return;
    }
    std::lock_guard guard(m.mutex);
    if (TVxLogFile* log = m.current.load()) {
        log->log(category, text, now);
        return;
    }
    m.pending.push_back({now, category, text});
    if (!m.creationPosted) {
        m.creationPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &createLog, Qt::QueuedConnection);
    }
}

void StartLog()
{
    if (!Startup().Logging || !onMainThread()) return;
    createLog();
    for (const QString& line : TakeUpdateRefusalsForLog()) WriteLog(QStringLiteral("ErrInfo"), line);
}

bool LogRunning() { return module().current.load() != nullptr; }

void LogShutdown()
{
    LogModule& m = module();
    if (m.timer) m.timer->stop();
    m.current = nullptr;
    m.log.reset();
}

}  // namespace orvex
