// The program with the virtual scope: the autostart ramp up to the limit trip, the
// instrument switched off after 30 s without a block, and a missing scope library.
#include "StationSession.h"

#include "QtPrinters.h"

#include "AcquisitionThread.h"
#include "LibTiePie.h"

#include <QRegularExpression>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

struct ScopeRun : StationSession {
    void startProgram(const QByteArray& extraIni, const QString& library = ORVEX_VIRTUAL_SCOPE)
    {
        StationSession::startProgram(extraIni, library);
    }
    // Started with the panel's knobs: element "1 +", 5 %, on.
    void startMeasuring(const QByteArray& extraIni)
    {
        startProgram("AAktiv=1\r\nCAktiv=1\r\nDAktiv=0\r\n" + extraIni);
        waitFor("A;", 5000);
        for (const char* c : {"panel C+1", "panel D+5", "panel S"}) {
            station.say(c);
            QThread::msleep(300);
        }
        waitFor("O;", 3000);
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
    // The standing state in the log names the current, its value and the limit.
    EXPECT_TRUE(log().contains(QRegularExpression(
        QString::fromUtf8(";Zustand: Grenzwert überschritten: I = \\d,\\d\\d\\d mA > 0,800 mA\r\n"))))
        << log().toStdString();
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
    EXPECT_FALSE(log().contains("Keine Messdaten"));  // a precaution, not a state of the station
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

// The record holds the duration set in ADCSetup: 5 ms at 250 kHz are 1250 samples, as
// the scope receives them.
TEST_F(ScopeRun, RecordDurationReachesTheScope)
{
    startProgram("[ADCSetup]\r\nZeitDCms=5\r\nSamplefreqDC=250000\r\n");
    waitFor("A;", 5000);
    QThread::msleep(500);
    ASSERT_TRUE(program.terminate());
    const QByteArray t = station.transcriptText();
    EXPECT_TRUE(t.contains("scope < sample frequency 250000\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("scope < record length 1250\n"));
    EXPECT_TRUE(t.contains("scope < trigger rising\n"));
    EXPECT_FALSE(t.contains("record length 3438"));
}

TEST_F(ScopeRun, RecordDurationOf15ms)
{
    startProgram("[ADCSetup]\r\nZeitDCms=15\r\nSamplefreqDC=250000\r\n");
    waitFor("A;", 5000);
    QThread::msleep(500);
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(station.transcriptText().contains("scope < record length 3750\n"));
}

// Element "1 -" on the diode stack in reverse: the station delivers magnitudes, the
// curve rises into the breakdown near 1.6 kV and the current limit trips.
TEST_F(ScopeRun, NegativeElementOnTheDiodeTrips)
{
    startProgram("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=0\r\n");
    waitFor("A;", 5000);
    station.say("object diode");
    QThread::msleep(300);
    // 1 mA range, 2 kV range, element "1 -", manual setpoint 90 %.
    for (const char* c : {"A+", "A+", "A+", "A+", "A+", "A+", "B+", "B+", "B+", "C+", "C+", "D+90"}) {
        station.say(QString("panel ") + c);
        QThread::msleep(150);
    }
    QThread::msleep(300);
    station.say("panel S");
    const QStringList c = waitFor("X;", 10000);
    ASSERT_TRUE(program.terminate());
    ASSERT_TRUE(c.contains("O;"));
    EXPECT_TRUE(c.mid(c.indexOf("O;")).contains("X;"));
    EXPECT_TRUE(log().contains(QString::fromUtf8(";ErrInfo   ;Grenzwerteüberschreitung\r\n"))) << log().toStdString();
    EXPECT_FALSE(station.transcriptText().contains("ZE2"));  // the program tripped, not the instrument's protection
}

// A block with a sample that is not a number is a scope fault: the output goes off.
TEST_F(ScopeRun, NonFiniteSampleSwitchesOff)
{
    startMeasuring("");
    QThread::msleep(1000);
    const qsizetype before = sentCommands().size();
    station.say("scope nan");
    const QStringList c = waitUntil([before](const QStringList& c) { return c.mid(before).contains("X;"); }, 3000);
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(c.mid(before).contains("X;"));
    EXPECT_TRUE(log().contains(QString::fromUtf8(";ErrInfo   ;Ungültige Messwerte\r\n"))) << log().toStdString();
}

// No scope at the start: the notice and the info window stay for five seconds, and
// only then the station is switched off and the program ends.
TEST_F(ScopeRun, NoScopeEndsAfterThePause)
{
    ASSERT_TRUE(station.start());
    QElapsedTimer sinceStation;
    sinceStation.start();
    QDir().mkpath(stationDir + "/Config");
    QFile ini(stationDir + "/Config/VENDRICK.INI");
    ini.open(QIODevice::WriteOnly);
    ini.write(("[MESSGERAET]\r\nPort=" + station.instrument + "\r\n").toUtf8());
    ini.close();
    QProcessEnvironment env = ProgramRun::environment(runtime.path());
    env.insert("ORVEX_SCOPE_LIBRARY", ORVEX_VIRTUAL_SCOPE);
    env.insert("ORVEX_STATION_SCOPE", runtime.path() + "/no-station-here");
    const double started = sinceStation.elapsed() / 1000.0;
    program.start(stationDir, runtime.path(), {}, &env);
    ASSERT_TRUE(program.process.waitForFinished(15000));
    EXPECT_EQ(program.process.exitCode(), 0);
    double x = -1;
    QStringList sent;
    for (const QByteArray& line : station.transcriptText().split('\n'))
        if (line.contains(" instrument < ")) {
            sent << QString::fromLatin1(line.mid(line.indexOf(" < ") + 3));
            if (sent.last() == "X;" && x < 0) x = line.left(line.indexOf(' ')).toDouble();
        }
    EXPECT_EQ(sent, (QStringList{"X;", "S0;", "B0;"}));
    EXPECT_GE(x - started, 4.9);
}

// With the diagnostic mode on, every record is dumped into the program's own
// temporary folder: one line per sample and the two scale factors.
TEST_F(ScopeRun, DebugDumpsLandInTheTemporaryFolder)
{
    startMeasuring("DebugModus=ja\r\n");
    const QString dump = stationDir + "/Temp/testdaten_1.csv";
    for (int i = 0; i < 50 && !QFile::exists(dump); ++i) QThread::msleep(100);
    ASSERT_TRUE(program.terminate());
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dump.toStdString();
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3441);
    EXPECT_EQ(lines.size(), 3438 + 2 + 1);  // samples, F1 and F2, and the end of the last line
    EXPECT_TRUE(lines[3438].startsWith("F1: ")) << lines[3438].toStdString();
    EXPECT_TRUE(lines[0].endsWith("\r") && lines[0].contains(';'));
}

// The library's end at the program's end: the scope closed, then LibExit balancing
// LibInit, also when the end comes during a measurement or the scope could not be
// opened (another program holds it).
TEST_F(ScopeRun, ScopeClosedAndLibraryExitedAtTheEnd)
{
    struct Case {
        const char* name;
        bool measuring;
    } const cases[] = {{"during a measurement", true}, {"scope not set up", false}};
    for (const Case& c : cases) {
        StationProcess& s = station;
        ASSERT_TRUE(s.start());
        if (!c.measuring) {
            s.say("scope busy");
            QThread::msleep(100);
            startProgram("");
            ASSERT_TRUE(program.process.waitForFinished(20000)) << c.name;
            EXPECT_EQ(program.process.exitCode(), 0) << c.name;
        } else {
            startMeasuring("");
            QThread::msleep(500);
            EXPECT_GT(s.stateValue("delivered"), 0) << c.name;
            ASSERT_TRUE(program.terminate()) << c.name;
            EXPECT_FALSE(log().contains("nicht initialisiert")) << log().toStdString();
        }
        QThread::msleep(300);  // the station reads the library's notes every 20 ms
        const QByteArray t = s.transcriptText();
        const qsizetype closed = t.indexOf("scope < close"), exited = t.indexOf("scope < library exit, 0 left");
        EXPECT_GE(exited, 0) << c.name;
        if (c.measuring) {
            EXPECT_GE(closed, 0) << c.name;
            EXPECT_LT(closed, exited) << c.name;
        } else {
            EXPECT_LT(closed, 0) << c.name;  // nothing was opened
        }
        EXPECT_EQ(s.stateValue("library-inits"), 0) << c.name;
        EXPECT_EQ(s.stop(), 0);
    }
}

namespace {

// The acquisition thread's surroundings without the program: the virtual station and its
// scope opened through the library, as the program opens them.
struct ThreadRig {
    StationProcess station;
    orvex::TLibTiePie lib;
    orvex::TScopeState scope;
    bool open()
    {
        if (!station.start()) return false;
        setenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit().constData(), 1);
        if (!lib.Load(ORVEX_VIRTUAL_SCOPE)) return false;
        lib.LstUpdate();
        scope.ScopeHandle = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
        scope.TriggerInput = lib.DevTrGetInputIndexById(scope.ScopeHandle, TIID_EXT1);
        scope.ScopeReady = scope.ScopeHandle != 0;
        return scope.ScopeReady;
    }
    ~ThreadRig()
    {
        orvex::CloseScope(lib, scope);
        lib.Unload();
    }
};

// A host that takes every call and says nothing.
struct QuietHost : orvex::IAcquisitionHost {
    void SendCommand(const std::string&) override {}
    void ShowLimitError(const orvex::TLimitTrip&) override {}
    void LogLine(const std::string&) override {}
};

}  // namespace

// The no-trigger rule at the thread itself, its time shortened: "X" in every case, the
// standing state only for a measurement that waited in vain, never over a trip.
TEST(ThreadRun, NoTriggerRuleNamesOnlyAMeasurementThatWaitedInVain)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.open());
    orvex::TLibTiePie& lib = rig.lib;
    orvex::TScopeState& scope = rig.scope;

    struct Host : orvex::IAcquisitionHost {
        std::atomic<int> offs{0}, named{0};
        void SendCommand(const std::string& c) override { offs += c == "X"; }
        void ShowLimitError(const orvex::TLimitTrip&) override {}
        void LogLine(const std::string&) override {}
        void NoDataSwitchOff() override { ++named; }
    };
    struct Case {
        const char* what;
        bool measuring, tripped, named;
    };
    for (const Case& c : {Case{"measuring", true, false, true}, Case{"after a trip", true, true, false},
                          Case{"idle", false, false, false}}) {
        orvex::TMeasurementState m;
        m.MessungAktiv = c.measuring;
        m.GrenzwertAusgeloest = c.tripped;
        m.StromBereichWert = 1;
        m.SpannungsBereichWert = 1;
        orvex::TAcquisitionShared shared;
        Host host;
        orvex::TAcquisitionSettings settings;
        settings.NoTriggerMs = 300;
        orvex::THS3Thread thread(lib, scope, m, shared, host, settings);
        thread.Resume();
        QThread::msleep(900);
        thread.Terminate();
        thread.WaitFor();
        EXPECT_GE(host.offs, 1) << c.what;
        EXPECT_EQ(host.named > 0, c.named) << c.what;
    }
}

// Unticking the characteristic while the thread stores points: the reset is carried out
// by the thread (the index's writer), so its next record does not write the old index
// back over it.
TEST(ThreadRun, CharacteristicResetDuringAMeasurement)
{
    ThreadRig rig;
    ASSERT_TRUE(rig.open());
    orvex::TLibTiePie& lib = rig.lib;
    orvex::TScopeState& scope = rig.scope;
    StationProcess& station = rig.station;

    QuietHost host;
    orvex::TMeasurementState m;
    m.StromBereichWert = 1;  // 1 mA
    m.SpannungsBereichWert = 1;  // 1 kV
    m.StromGrenze = 2;
    m.SpannungsGrenze = 2;
    m.StromEinheit.set("mA");
    m.SpannungsEinheit.set("kV");
    orvex::TAcquisitionShared shared;
    shared.KennpunktIndex = -1;
    orvex::TAcquisitionSettings settings;
    orvex::THS3Thread thread(lib, scope, m, shared, host, settings);
    SerialEnd line(station.instrument);
    line.write("VR2;IR6;BR1;S450;O;");  // 450 V on the varistor, 50 pulses a second
    m.MessungAktiv = true;
    thread.Resume();
    for (int waited = 0; waited < 5000 && shared.KennpunktIndex < 3; waited += 20) QThread::msleep(20);
    ASSERT_GE(shared.KennpunktIndex, 3);

    m.KennlinieAnzeigen = false;
    shared.RequestReset();
    EXPECT_EQ(shared.StoredIndex(), -1);  // empty for every reader at once
    QThread::msleep(500);                 // some 25 records later
    EXPECT_FALSE(shared.ResetRequested);  // carried out by the thread
    EXPECT_EQ(shared.KennpunktIndex, -1);

    m.KennlinieAnzeigen = true;  // ticked again: a new characteristic from the next point
    QThread::msleep(300);
    EXPECT_GE(shared.KennpunktIndex, 0);
    line.write("X;");
    thread.Terminate();
    thread.WaitFor();
}

namespace {

// The library's entry points as the thread calls them, counted.
namespace counted {
orvex::TLibTiePie::ScpIsDataReady_t isDataReady = nullptr;
orvex::TLibTiePie::ScpSetEventDataReady_t setEvent = nullptr;
std::atomic<int> asks{0}, lastEventFd{-2};
TpBool IsDataReady(TpHandle h)
{
    ++asks;
    return isDataReady(h);
}
void SetEventDataReady(TpHandle h, int fd)
{
    lastEventFd = fd;
    setEvent(h, fd);
}
}  // namespace counted

}  // namespace

// Every block is taken whether or not the library announces it: with the data-ready
// event the thread sleeps until the library sets it, asking only now and then whether
// a block is ready, and turns the event off when it ends; a library without the entry
// point is asked every 500 us.
TEST(ThreadRun, BlocksTakenWithAndWithoutTheDataReadyEvent)
{
    for (const bool announced : {true, false}) {
        ThreadRig rig;
        ASSERT_TRUE(rig.open());
        orvex::TLibTiePie& lib = rig.lib;
        ASSERT_NE(lib.pScpSetEventDataReady, nullptr);  // the virtual library offers it
        counted::isDataReady = lib.pScpIsDataReady;
        counted::setEvent = lib.pScpSetEventDataReady;
        counted::asks = 0;
        counted::lastEventFd = -2;
        lib.pScpIsDataReady = counted::IsDataReady;
        lib.pScpSetEventDataReady = announced ? counted::SetEventDataReady : nullptr;

        QuietHost host;
        orvex::TMeasurementState m;
        m.StromBereichWert = 1;
        m.SpannungsBereichWert = 1;
        m.StromGrenze = 2;  // never reached: no trip
        m.SpannungsGrenze = 2;
        orvex::TAcquisitionShared shared;
        orvex::THS3Thread thread(lib, rig.scope, m, shared, host, orvex::TAcquisitionSettings{});
        SerialEnd line(rig.station.instrument);
        line.write("VR2;IR6;BR1;S450;O;");  // 50 pulses a second
        m.MessungAktiv = true;
        thread.Resume();
        for (int waited = 0; waited < 10000 && m.AcqCount < 20; waited += 20) QThread::msleep(20);
        const int records = m.AcqCount, asks = counted::asks;
        line.write("X;");
        thread.Terminate();
        thread.WaitFor();
        ASSERT_GE(records, 20) << (announced ? "announced" : "asked");
        if (announced) {
            // A block every 20 ms: asked once when announced and on the 10 ms safety
            // net, never every 500 us.
            EXPECT_LT(asks, 10 * records);
            EXPECT_EQ(counted::lastEventFd, -1);  // off before its descriptor is closed
        }
        lib.pScpIsDataReady = counted::isDataReady;
        lib.pScpSetEventDataReady = counted::setEvent;
    }
}

namespace {

bool HasSysNice()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    return ::syscall(SYS_capget, &header, data) == 0 && (data[CAP_SYS_NICE / 32].effective & (1u << (CAP_SYS_NICE % 32)));
}

// Capabilities belong to a thread and pass to the threads it starts.
bool DropSysNiceInThisThread()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

// Real-time priority needs the right to raise priorities: refused, the scope info
// window says so once and the thread measures all the same.
TEST(ThreadRun, RefusedRealTimePriorityIsNamed)
{
    struct rlimit rt {};
    ASSERT_EQ(::getrlimit(RLIMIT_RTPRIO, &rt), 0);
    struct Case {
        const char* what;
        bool dropRight, named;
    };
    for (const Case& c : {Case{"with the right", false, false}, Case{"without it", true, true}}) {
        if (!c.dropRight && !HasSysNice()) continue;  // an ordinary account has no right to keep
        if (c.dropRight && rt.rlim_cur > 0) continue;  // an rtprio limit grants it all the same
        ThreadRig rig;
        ASSERT_TRUE(rig.open());
        struct Host : orvex::IAcquisitionHost {
            std::mutex mutex;
            std::vector<std::string> lines;
            void SendCommand(const std::string&) override {}
            void ShowLimitError(const orvex::TLimitTrip&) override {}
            void LogLine(const std::string& l) override
            {
                std::lock_guard g(mutex);
                lines.push_back(l);
            }
        } host;
        orvex::TMeasurementState m;
        orvex::TAcquisitionShared shared;
        std::thread starter([&] {
            if (c.dropRight) ASSERT_TRUE(DropSysNiceInThisThread());
            orvex::THS3Thread thread(rig.lib, rig.scope, m, shared, host, orvex::TAcquisitionSettings{});
            thread.Resume();  // sets its priority first, whenever asked to end
            thread.Terminate();
            thread.WaitFor();
        });
        starter.join();
        std::lock_guard g(host.mutex);
        EXPECT_EQ(std::count(host.lines.begin(), host.lines.end(), "Echtzeitpriorität verweigert"), c.named ? 1 : 0)
            << c.what;
    }
}
