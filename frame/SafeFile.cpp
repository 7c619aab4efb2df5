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

}  // namespace

namespace {

QString tempPrefix(const QFileInfo& target) { return QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-"); }

}  // namespace

bool SafeWriteFile(const QString& path0, const QByteArray& bytes, QString* error)
{
    // A link is followed, so the file it names is replaced, not the link.
    const QFileInfo info(path0);
    const QString path = info.isSymLink() && !info.symLinkTarget().isEmpty() ? info.symLinkTarget() : path0;
    const QFileInfo target(path);
    static std::atomic<unsigned> counter{0};
    const QString temp = target.absolutePath() + u'/' + tempPrefix(target) +
                         QStringLiteral("%1-%2").arg(::getpid()).arg(counter.fetch_add(1));
    const QByteArray tempName = QFile::encodeName(temp);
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
    if (::rename(tempName.constData(), finalName.constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        return fail(error, systemError(code));
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    if (const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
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
