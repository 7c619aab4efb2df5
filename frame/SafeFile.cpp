#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {
namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// A link is followed, so the file it names is replaced, not the link.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() && !info.symLinkTarget().isEmpty() ? info.symLinkTarget() : path;
}

QString tempPrefix(const QFileInfo& target) { return QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-"); }

// A hidden name beside the target (a temporary file or an old file kept for a roll-back);
// the start of the program clears leftovers of a kill.
QByteArray besideName(const QString& path)
{
    static std::atomic<unsigned> counter{0};
    const QFileInfo target(path);
    return QFile::encodeName(target.absolutePath() + u'/' + tempPrefix(target) +
                             QStringLiteral("%1-%2").arg(::getpid()).arg(counter.fetch_add(1)));
}

// The renames themselves reach the disk with the folder.
void syncFolder(const QByteArray& dir)
{
    if (const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

bool SafeWriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    TSafeFileGroup group;
    return group.Stage(path, bytes, error) && group.Commit(error);
}

TSafeFileGroup::~TSafeFileGroup()
{
    if (committed_) return;
    for (const Entry& e : entries_)
        if (!e.temp.isEmpty()) ::unlink(e.temp.constData());
}

bool TSafeFileGroup::Stage(const QString& path0, const QByteArray& bytes, QString* error)
{
    const QString path = resolved(path0);
    const QByteArray tempName = besideName(path);
    const QByteArray finalName = QFile::encodeName(path);

    struct stat st {};
    const bool existed = ::stat(finalName.constData(), &st) == 0;
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, systemError(errno));
    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(error, systemError(code));
    };
    if (existed) ::fchmod(fd, st.st_mode & 07777);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += n;
        else if (n < 0 && errno == EINTR) continue;
        else return abandon(n < 0 ? errno : ENOSPC);
    }
    // A file system may report a full disk only when the data reach it.
    if (::fsync(fd) != 0) return abandon(errno);
    struct stat written {};
    if (::fstat(fd, &written) != 0) return abandon(errno);
    if (written.st_size != bytes.size()) return abandon(EIO);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        return fail(error, systemError(code));
    }
    entries_.push_back({finalName, tempName, {}, path});
    return true;
}

void TSafeFileGroup::StageRemoval(const QString& path0)
{
    const QString path = resolved(path0);
    entries_.push_back({QFile::encodeName(path), {}, {}, path});
}

bool TSafeFileGroup::Commit(QString* error, QString* failedPath)
{
    auto failAt = [&](Entry& e, int code) {
        if (failedPath) *failedPath = e.path;
        rollBack();
        return fail(error, systemError(code));
    };
    // First a second name for every old target, so that it can come back. A single
    // file needs none: its one rename either happens or leaves the old file.
    for (Entry& e : entries_) {
        if (entries_.size() == 1 && !e.temp.isEmpty()) break;
        struct stat st {};
        // A folder in the way is no file to keep: its rename below fails and ends the commit.
        e.hadTarget = ::lstat(e.target.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
        if (!e.hadTarget) continue;
        e.backup = besideName(e.path);
        if (::link(e.target.constData(), e.backup.constData()) == 0) continue;
        // A file system without hard links: the old file is moved aside at its turn.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) e.aside = true;
        else return failAt(e, errno);
    }
    for (Entry& e : entries_) {
        if (e.aside) {
            if (::rename(e.target.constData(), e.backup.constData()) != 0) return failAt(e, errno);
            e.movedAside = true;
        }
        if (e.temp.isEmpty()) {
            if (e.hadTarget && !e.aside && ::unlink(e.target.constData()) != 0) return failAt(e, errno);
        } else if (::rename(e.temp.constData(), e.target.constData()) != 0) {
            return failAt(e, errno);
        }
        e.done = true;
    }
    committed_ = true;
    std::set<QByteArray> folders;
    for (const Entry& e : entries_) {
        if (!e.backup.isEmpty()) ::unlink(e.backup.constData());
        folders.insert(QFile::encodeName(QFileInfo(e.path).absolutePath()));
    }
    for (const QByteArray& dir : folders) syncFolder(dir);
    return true;
}

// Every target touched gets its old file back (or is gone again when it had none).
void TSafeFileGroup::rollBack()
{
    for (Entry& e : entries_) {
        if (e.done || e.movedAside) {
            // The old file comes back (over the new one); a new file that had none goes.
            if (e.hadTarget) ::rename(e.backup.constData(), e.target.constData());
            else if (e.done && !e.temp.isEmpty()) ::unlink(e.target.constData());
        } else if (!e.backup.isEmpty() && !e.aside) {
            ::unlink(e.backup.constData());
        }
        e.done = e.movedAside = false;
    }
}

int RemoveLeftoverTempFiles(const QString& path)
{
    const QFileInfo target(path);
    const QString prefix = tempPrefix(target);
    const QDir dir = target.absoluteDir();
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix)) continue;
        // The name holds the writer's process id: ".<file>.tmp-<pid>-<n>".
        bool ok = false;
        const int pid = name.mid(prefix.size()).section(u'-', 0, 0).toInt(&ok);
        const bool running = ok && pid > 0 && (pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM);
        // A write takes milliseconds: a file untouched for a minute is no one's, also when
        // the folder is shared with another machine, whose processes we cannot see.
        const QDateTime changed = QFileInfo(dir.filePath(name)).lastModified();
        const bool recent = changed.secsTo(QDateTime::currentDateTime()) < 60;
        if (!running && !recent && QFile::remove(dir.filePath(name))) ++removed;
    }
    return removed;
}

}  // namespace orvex
