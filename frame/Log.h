#pragma once
// The daily log: entries queued from any thread, written on the main thread once a
// second and at the end; a copy of the main INI file kept beside each day's log.
#include <QDateTime>
#include <QFile>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace orvex {

struct TLogItem {
    QDateTime Time;
    QString Category;  // padded and cut to 10 characters
    QString Text;
};

class TVxLogFile {
public:
    struct Setup {
        QString directory;                     // CommonAppPath
        QString baseName;                      // ProgramName, or ProgramName_<parameter>
        std::function<QStringList()> iniLines; // content of the daily INI copy
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<bool()> endRequested = [] { return false; };
    };

    explicit TVxLogFile(Setup setup);
    ~TVxLogFile();  // writes what is queued and the closing line
    TVxLogFile(const TVxLogFile&) = delete;
    TVxLogFile& operator=(const TVxLogFile&) = delete;

    void Open();
    void log(const QString& category, const QString& text, const QDateTime& time);
    bool Flush();  // false when a write failed; the rest stays queued
    QString dayOf(const QDateTime& time) const;
    void CheckDate(const QDateTime& time);

    bool Opened() const { return opened_; }
    QString LogFileName() const { return logFileName_; }
    QString DayText() const { return dayText_; }
    QString LastError() const { return lastError_; }

    static QString EntryLine(const TLogItem& item);
    static QString TimeStamp(const QTime& t);
    static QByteArray FilterLine(const QString& line);  // Windows-1252, odd characters as blanks

private:
    bool writeBookkeeping(const char* what);

    Setup setup_;
    std::atomic<bool> opened_{false};
    bool logWasOpened_ = false;
    QString logFileName_;
    QString dayText_;
    QString lastError_;
    QFile stream_;
    std::recursive_mutex lock_;
    std::deque<TLogItem> queue_;
};

// Reduces a command-line parameter to a part of a file name: no separators, no "..".
QString SafeFileNamePart(const QString& text);

// Module entry points.
void WriteLog(const QString& category, const QString& text);
// Opens the day's file on the main thread at start, so that no other thread ever
// creates files or touches the configuration for the log.
void StartLog();
bool LogRunning();  // entries reach the day's file
void LogShutdown();                 // module shutdown: remaining entries, closing line

}  // namespace orvex
