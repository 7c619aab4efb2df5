// The program with the virtual scope: the autostart ramp up to the limit trip, the
// instrument switched off after 30 s without a block, and a missing scope library.
#include "StationSession.h"

#include "QtPrinters.h"

namespace {

struct ScopeRun : StationSession {
    void startProgram(const QByteArray& extraIni, const QString& library = ORVEX_VIRTUAL_SCOPE)
    {
        StationSession::startProgram(extraIni, library);
    }
};

}  // namespace

TEST_F(ScopeRun, AutostartRampUpToTheLimitTrip)
{
    startProgram("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=1\r\n");
    waitFor("A;", 5000);
    QThread::msleep(300);
    // 1 mA range, 1 kV range, element "1 +": the varistor-470 passes 80 % of 1 mA near 467 V.
    for (const char* c : {"A+", "A+", "A+", "A+", "A+", "A+", "B+", "B+", "C+1"}) {
        station.say(QString("panel ") + c);
        QThread::msleep(150);
    }
    QThread::msleep(300);
    station.say("panel S");
    const QStringList c = waitFor("S0;", 15000);
    ASSERT_TRUE(program.terminate());
    const qsizetype on = c.indexOf("O;");
    ASSERT_GE(on, 1);
    EXPECT_EQ(c[on - 1], "S10;");
    // One step of 10 per confirmed setpoint, then "X" and "S0".
    const qsizetype x = c.indexOf("X;", on);
    ASSERT_GT(x, on + 40);
    for (qsizetype k = on + 1; k < x; ++k) EXPECT_EQ(c[k], QString("S%1;").arg(10 + 10 * (k - on))) << k;
    EXPECT_EQ(c[x + 1], "S0;");
    const int last = c[x - 1].mid(1).chopped(1).toInt();
    EXPECT_GE(last, 460);
    EXPECT_LE(last, 500);
    EXPECT_TRUE(log().contains(QString::fromUtf8(";ErrInfo   ;Grenzwerteüberschreitung\r\n")));
}

TEST_F(ScopeRun, IdleInstrumentSwitchedOffAfter30Seconds)
{
    startProgram("");
    QElapsedTimer t;
    t.start();
    waitFor("A;", 5000);
    const QStringList c = waitFor("X;", 40000);
    const qint64 after = t.elapsed();
    EXPECT_EQ(c.count("X;"), 1);
    EXPECT_GT(after, 29000);
    QThread::msleep(2000);
    EXPECT_EQ(sentCommands().count("X;"), 1);  // once, not again and again
    ASSERT_TRUE(program.terminate());
}

TEST_F(ScopeRun, MissingScopeLibraryLeavesTheProgramRunning)
{
    startProgram("", "/nonexistent/libtiepie.so.0");
    waitFor("A;", 5000);
    QThread::msleep(500);
    EXPECT_EQ(program.process.state(), QProcess::Running);
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(log().contains(";ErrInfo   ;LibTiepie konnte nicht initialisiert werden.\r\n")) << log().toStdString();
}
