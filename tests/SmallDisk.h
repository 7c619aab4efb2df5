#pragma once
// A small tmpfs mounted over a folder, so that a test can fill the disk; unmounted at
// the end. Needs root: `mounted` says whether it worked.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

struct SmallDisk {
    QByteArray at;
    bool mounted = false;
    SmallDisk(const QString& folder, const char* size) : at(QFile::encodeName(folder))
    {
        mounted = ::geteuid() == 0 &&
                  std::system(("mount -t tmpfs -o size=" + QByteArray(size) + " tmpfs '" + at + "' 2>/dev/null").constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted) [[maybe_unused]] int rc = std::system(("umount -l '" + at + "'").constData());
    }
};
