/*
 * Creates a pseudo-terminal, makes its slave end raw, links the slave to linkPath_, and emits
 * whatever arrives on the master end as received. write sends bytes the other way. unplug tears
 * down the notifier, the link and both descriptors, and the destructor calls it.
 */
#include "PtyLink.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

PtyLink::PtyLink(QString linkPath, QObject* parent) : QObject(parent), linkPath_(std::move(linkPath)) {}

PtyLink::~PtyLink() { unplug(); }

bool PtyLink::plug()
{
    if (master_ >= 0) return true;
    // The master is non-blocking, so the read loop ends once no data is left, and a full line
    // makes write fail instead of waiting.
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m < 0 || ::grantpt(m) != 0 || ::unlockpt(m) != 0) {
        if (m >= 0) ::close(m);
        return false;
    }
    const char* name = ::ptsname(m);
    const int s = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (s < 0) {
        ::close(m);
        return false;
    }
    // Raw line: no echo, no line editing, no CR/LF translation, before anybody opens it.
    termios t{};
    ::tcgetattr(s, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(s, TCSANOW, &t);
    master_ = m;
    slave_ = s;
    slavePath_ = QString::fromLocal8Bit(name);
    // Any file already at the link path is removed, so the new link can be created.
    if (!linkPath_.isEmpty()) {
        QFile::remove(linkPath_);
        QFile::link(slavePath_, linkPath_);
    }
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                emit received(QByteArray(buf, int(n)));
                continue;
            }
            break;
        }
    });
    return true;
}

void PtyLink::unplug()
{
    if (master_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    if (!linkPath_.isEmpty()) QFile::remove(linkPath_);
    ::close(slave_);
    ::close(master_);
    master_ = slave_ = -1;
}

bool PtyLink::write(const QByteArray& bytes)
{
    if (master_ < 0) return false;
    qsizetype done = 0;
    // Partial writes are continued and interrupted writes retried.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += n;
        else if (n < 0 && errno == EINTR) continue;
        else return false;  // the line is full: a real instrument drops it too
    }
    return true;
}

}  // namespace sim
