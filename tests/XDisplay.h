#pragma once
// An X server of a test's own (Xvfb), so that keys reach the program as an operator's do.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

struct XDisplay {
    QProcess server;
    QString name;

    // On the first free display number from 70 on.
    bool start()
    {
        for (int n = 70; n < 100; ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) || QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            server.start("Xvfb", {QString(":%1").arg(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
            if (!server.waitForStarted()) return false;
            for (int i = 0; i < 100 && server.state() == QProcess::Running; ++i) {
                if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
                    name = QString(":%1").arg(n);
                    return true;
                }
                QThread::msleep(20);
            }
            server.kill();  // another test took this number meanwhile
            server.waitForFinished();
        }
        return false;
    }
    ~XDisplay()
    {
        if (server.state() == QProcess::NotRunning) return;
        server.terminate();
        if (!server.waitForFinished(3000)) server.kill();
        server.waitForFinished();
    }
    // The widest visible window whose name matches `name` (the main window among its
    // companions), and its width.
    QString widestWindow(const QString& name, int* width) const
    {
        QString found;
        *width = 0;
        for (const QString& w : run("xdotool", {"search", "--onlyvisible", "--name", name}).split('\n'))
            for (const QString& l : run("xdotool", {"getwindowgeometry", "--shell", w}).split('\n'))
                if (l.startsWith("WIDTH=") && l.mid(6).toInt() > *width) {
                    *width = l.mid(6).toInt();
                    found = w;
                }
        return found;
    }
    // Runs an X client on this display; its standard output.
    QString run(const QString& program, const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", name);
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(5000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};
