#pragma once
// The far end of a serial line for tests: a pseudo-terminal published under a fixed
// name, that can be pulled and plugged in again like the instrument's cable.
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

struct PtyPeer {
    QString link;
    int master = -1;

    explicit PtyPeer(QString path) : link(std::move(path)) { plug(); }
    ~PtyPeer() { unplug(); }

    void plug()
    {
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char name[128] = {};
        ::ttyname_r(slave, name, sizeof name);
        ::close(slave);  // the program opens it by name
        QFile::remove(link);
        QFile::link(QString::fromLocal8Bit(name), link);
    }
    void unplug()
    {
        if (master >= 0) ::close(master);
        master = -1;
        QFile::remove(link);
    }
    void write(const std::string& s) { [[maybe_unused]] auto n = ::write(master, s.data(), s.size()); }
    // What has arrived so far.
    std::string read()
    {
        std::string got;
        char buf[512];
        ssize_t n;
        while (master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0) got.append(buf, size_t(n));
        return got;
    }
};
