// The stop key as an operator presses it: the program on an X display of its own
// (Xvfb), the click and the keys from xdotool, delivered by the windowing system to
// whatever has the focus.
#include "StationSession.h"

#include "QtPrinters.h"
#include "XDisplay.h"

#include <QStandardPaths>

namespace {

struct StopKey : StationSession {
    XDisplay x;
    QString folder = root.path() + "/Ablage";

    // The program on the test's X display with the output on (manual setpoint 0 %); its
    // main window, focused. Empty where a tool is missing.
    QString startWithOutputOn()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return {};
        if (!x.start()) return {};
        programEnvironment.insert("DISPLAY", x.name);
        programEnvironment.insert("QT_QPA_PLATFORM", "xcb");
        startProgram(("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=0\r\nLetzterVersuchsPfad=" + folder + "/Versuch\r\n").toUtf8(),
                     ORVEX_VIRTUAL_SCOPE);
        waitFor("A;", 5000);
        station.say("panel C+1");  // element "1 +"; the setpoint stays at 0 %
        QThread::msleep(300);
        station.say("panel S");
        waitFor("O;", 3000);
        QElapsedTimer t;
        t.start();
        while (!station.transcriptText().contains("instrument > Z1") && t.elapsed() < 3000) QThread::msleep(20);
        if (!station.transcriptText().contains("instrument > Z1")) return {};
        const QString window = x.run("xdotool", {"search", "--onlyvisible", "--name", "^Orvex"}).section('\n', 0, 0);
        if (!window.isEmpty()) x.run("xdotool", {"windowfocus", "--sync", window});
        return window;
    }
};

}  // namespace

// The output on (manual setpoint 0 %), a click into the data folder field, S: the "X"
// goes out, and the field holds what it held.
TEST_F(StopKey, InTheDataFolderField)
{
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    const QString window = startWithOutputOn();
    ASSERT_FALSE(window.isEmpty());
    QElapsedTimer t;
    // The field starts after its label, on the first row of the maximised window.
    x.run("xdotool", {"mousemove", "--window", window, "250", "15", "click", "1"});
    QThread::msleep(300);
    const qsizetype before = sentCommands().size();
    t.restart();
    x.run("xdotool", {"key", "s"});
    const QStringList c = waitUntil([before](const QStringList& c) { return c.size() > before; }, 3000);
    const qint64 ms = t.elapsed();
    ASSERT_GT(c.size(), before);
    EXPECT_EQ(c[before], "X;");
    std::printf("[ stop key ] \"X;\" %lld ms after the key\n", static_cast<long long>(ms));

    // The focus is still in the field: its whole text, copied, is the folder as it was.
    x.run("xdotool", {"key", "ctrl+a", "ctrl+c"});
    QThread::msleep(300);
    EXPECT_EQ(x.run("xclip", {"-o", "-selection", "clipboard"}), folder);
    ASSERT_TRUE(program.terminate());
}

// The parameter editor opened with F1 while the output is on: a modal dialog that has
// the keyboard; S, delivered by the windowing system to its tree, sends the "X".
TEST_F(StopKey, InTheParameterEditor)
{
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    const QString window = startWithOutputOn();
    ASSERT_FALSE(window.isEmpty());
    x.run("xdotool", {"key", "F1"});
    QString editor;
    QElapsedTimer t;
    t.start();
    while (editor.isEmpty() && t.elapsed() < 5000) {
        editor = x.run("xdotool", {"search", "--onlyvisible", "--name", "^Vendrick.ini"}).section('\n', 0, 0);
        QThread::msleep(50);
    }
    ASSERT_FALSE(editor.isEmpty());
    x.run("xdotool", {"windowfocus", "--sync", editor});
    const qsizetype before = sentCommands().size();
    x.run("xdotool", {"key", "s"});
    const QStringList c = waitUntil([before](const QStringList& c) { return c.size() > before; }, 3000);
    ASSERT_GT(c.size(), before);
    EXPECT_EQ(c[before], "X;");
    ASSERT_TRUE(program.terminate());
}

// The display goes away with the output on (the X server ends; Qt leaves through
// exit()): the program can no longer be stopped by its operator, so it switches the
// output off itself before it goes, and goes without a crash.
TEST_F(StopKey, DisplayGoneSwitchesTheOutputOff)
{
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    ASSERT_FALSE(startWithOutputOn().isEmpty());
    const qsizetype before = sentCommands().size();
    x.server.kill();
    x.server.waitForFinished();
    const QStringList c = waitUntil([before](const QStringList& c) { return c.size() > before; }, 5000);
    ASSERT_GT(c.size(), before) << program.process.readAll().constData();
    EXPECT_EQ(c[before], "X;");
    ASSERT_TRUE(program.process.waitForFinished(5000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << program.process.readAll().constData();
    EXPECT_EQ(program.process.exitCode(), 1);
    EXPECT_TRUE(log().contains("Programm unerwartet beendet: Hochspannung abgeschaltet")) << log().toStdString();
}

// A crash with the output on (here SIGABRT, as an abort() raises it): the "X" goes out
// before the process dies.
TEST_F(StopKey, CrashSwitchesTheOutputOff)
{
    for (const char* tool : {"Xvfb", "xdotool", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    ASSERT_FALSE(startWithOutputOn().isEmpty());
    const qsizetype before = sentCommands().size();
    ::kill(pid_t(program.process.processId()), SIGABRT);
    const QStringList c = waitUntil([before](const QStringList& c) { return c.size() > before; }, 5000);
    ASSERT_GT(c.size(), before);
    EXPECT_EQ(c[before], "X;");
    ASSERT_TRUE(program.process.waitForFinished(5000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);
}
