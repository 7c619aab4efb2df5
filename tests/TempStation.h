#pragma once
// A throw-away configuration folder with VENDRICK.INI, set as the program's one.
#include "Ansi.h"
#include "Config.h"
#include "Startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

struct TempStation {
    QTemporaryDir dir;
    QString config = dir.path() + "/Config";
    QString ini = config + "/VENDRICK.INI";

    explicit TempStation(const QByteArray& content = {})
    {
        QDir().mkpath(config);
        write(ini, content);
        orvex::SetConfigLocation(config, ini);
        // Folders below the program's own (the archive's) land in this folder too.
        appPath_ = orvex::Startup().AppPath;
        orvex::Startup().AppPath = dir.path();
    }
    ~TempStation()
    {
        orvex::SetConfigLocation({}, {});
        orvex::Startup().AppPath = appPath_;
    }
    QString appPath_;

    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString text() const { return orvex::FromAnsi(read(ini)); }
};
