/*
 * Holds an exclusive flock on a named file in the given directory, creating both as needed; the
 * open descriptor keeps the lock until the destructor closes it or the process ends.
 */
#include "InstanceLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvex {

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Result InstanceLock::Acquire(const QString& directory, const QString& name)
{
    if (directory.isEmpty() || !QDir().mkpath(directory)) return Result::Failed;
    const QByteArray path = QFile::encodeName(QDir(directory).filePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Failed;
    // A lock held elsewhere returns at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Result::AlreadyHeld;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Acquired;
}

}  // namespace orvex
