// The virtual scope library, bound like the vendor's, against a running station.
#include "LibTiePie.h"
#include "ScopeState.h"
#include "StationProcess.h"
#include "TestObjects.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace orvex;

TEST(VirtualScope, BlockFollowsSetpointAndObject)
{
    StationProcess station;
    ASSERT_TRUE(station.start());
    SerialEnd line(station.instrument);
    // 1 kV range, 1 mA range, element "1 +", 470 V.
    line.write("VR2;IR6;BR1;S470;");
    EXPECT_NE(line.read("S0470").find("S0470"), std::string::npos);

    setenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit().constData(), 1);
    TLibTiePie lib;
    ASSERT_TRUE(lib.Load(ORVEX_VIRTUAL_SCOPE)) << lib.Error();
    ASSERT_TRUE(lib.LibIsInitialized());
    lib.LstUpdate();
    EXPECT_EQ(ReadDeviceName(lib), "Orvex Virtual Scope HS3");
    EXPECT_EQ(lib.LstDevGetCalibrationDate(IDKIND_INDEX, 0u), (2015u << 16) | (3u << 8) | 7u);
    const TpHandle h = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    ASSERT_NE(h, 0u);
    EXPECT_GE(lib.ScpGetSampleFrequencyMax(h), 5e6);
    EXPECT_GE(lib.ScpGetRecordLengthMax(h), 50000u);
    const std::uint16_t ext1 = lib.DevTrGetInputIndexById(h, TIID_EXT1);
    lib.DevTrInSetEnabled(h, ext1, TpBool(1));
    lib.DevTrInSetKind(h, ext1, TK_RISINGEDGE);
    lib.ScpChTrSetEnabled(h, std::uint16_t(0), TpBool(0));  // on after opening
    lib.ScpSetTriggerTimeOut(h, TO_INFINITY);
    lib.ScpChSetAutoRanging(h, std::uint16_t(0), TpBool(0));  // on after opening
    lib.ScpChSetAutoRanging(h, std::uint16_t(1), TpBool(0));
    lib.ScpChSetRange(h, std::uint16_t(0), 8.0);
    lib.ScpChSetRange(h, std::uint16_t(1), 8.0);
    lib.ScpSetSampleFrequency(h, 127000.0);
    EXPECT_EQ(lib.LibGetLastStatus(), 2);  // the closest frequency the clock divides to
    EXPECT_NEAR(lib.ScpGetSampleFrequency(h), 127000.0, 500.0);
    lib.ScpSetSampleFrequency(h, 312500.0);
    EXPECT_EQ(lib.LibGetLastStatus(), 0);
    lib.ScpSetRecordLength(h, std::uint64_t(3438));
    EXPECT_EQ(lib.ScpGetRecordLength(h), 3438u);

    line.write("O;");
    EXPECT_NE(line.read("Z1").find("Z1"), std::string::npos);
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_TRUE(lib.ScpIsRunning(h));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!lib.ScpIsDataReady(h) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_TRUE(lib.ScpIsDataReady(h));
    std::vector<float> u(3438), i(3438);
    EXPECT_EQ(lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), std::uint64_t(3438)), 3438u);
    EXPECT_FALSE(lib.ScpIsRunning(h));  // the block is taken until the next arming
    line.write("X;");
    EXPECT_NE(line.read("Z0").find("Z0"), std::string::npos);
    // Switched off: no further pulse reaches the scope, not even one that was due.
    ASSERT_TRUE(lib.ScpStart(h));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(lib.ScpIsDataReady(h));
    lib.ObjClose(h);

    // Peak voltage: the setpoint within the noise (7.5 V stand for 1 kV).
    const auto peak = std::max_element(u.begin(), u.end()) - u.begin();
    EXPECT_NEAR(u[peak] / 7.5 * 1000.0, 470.0, 2.0);
    // Current at the peak: the varistor's law, averaged over the flat top against noise.
    double su = 0, si = 0;
    int n = 0;
    for (auto k = std::max<long>(0, peak - 10); k <= std::min<long>(3437, peak + 10); ++k, ++n) {
        su += u[k] / 7.5 * 1000.0;
        si += i[k] / 7.5 * 1e-3;
    }
    sim::TestObject varistor;
    sim::MakeTestObject("varistor-470", varistor);
    const double model = varistor.staticCurrent(su / n);
    EXPECT_NEAR(si / n, model, 0.04 * model);
    lib.Unload();
    EXPECT_EQ(station.stop(), 0);
}

namespace {

// The virtual library bound by hand, so that it can be seen before LibInit.
struct RawLibrary {
    void* handle = ::dlopen(ORVEX_VIRTUAL_SCOPE, RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F* fn(const char* name) const { return reinterpret_cast<F*>(::dlsym(handle, name)); }
    ~RawLibrary()
    {
        if (handle) ::dlclose(handle);
    }
};

}  // namespace

// The real library's calling protocol, which the program must keep: initialisation,
// one user of the device, the status codes, the name's length, one block per start,
// the trigger time-out, and the data-ready event.
TEST(VirtualScope, StrictProtocol)
{
    StationProcess station;
    ASSERT_TRUE(station.start());
    setenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit().constData(), 1);
    RawLibrary raw;
    ASSERT_NE(raw.handle, nullptr) << ::dlerror();
    auto libInit = raw.fn<void()>("LibInit");
    auto libExit = raw.fn<void()>("LibExit");
    auto isInit = raw.fn<TpBool()>("LibIsInitialized");
    auto status = raw.fn<std::int32_t()>("LibGetLastStatus");
    auto update = raw.fn<void()>("LstUpdate");
    auto open = raw.fn<TpHandle(std::uint32_t, std::uint32_t)>("LstOpenOscilloscope");
    auto close = raw.fn<void(TpHandle)>("ObjClose");
    auto setEvent = raw.fn<void(TpHandle, int)>("ScpSetEventDataReady");
    ASSERT_TRUE(libInit && libExit && isInit && status && update && open && close && setEvent);

    // Before LibInit, initialised, after the LibExit that balances it.
    struct Phase {
        const char* name;
        int inits;  // LibInit calls before the phase, LibExit after LibInit
        TpBool initialised;
        std::int32_t updateStatus;
        bool opens;
        std::int32_t eventStatus;  // ScpSetEventDataReady on the handle the open gave
    } const phases[] = {{"not initialised", 0, 0, -25, false, -25}, {"initialised", 1, 1, 0, true, 0},
                        {"after LibExit", -1, 0, -25, false, -25}};
    for (const Phase& p : phases) {
        if (p.inits > 0) libInit();
        if (p.inits < 0) libExit();
        EXPECT_EQ(isInit(), p.initialised) << p.name;
        update();
        EXPECT_EQ(status(), p.updateStatus) << p.name;
        const TpHandle h = open(IDKIND_INDEX, 0u);
        EXPECT_EQ(h != LIBTIEPIE_HANDLE_INVALID, p.opens) << p.name;
        setEvent(h, -1);
        EXPECT_EQ(status(), p.eventStatus) << p.name;
        if (h != LIBTIEPIE_HANDLE_INVALID) close(h);
    }
    EXPECT_EQ(station.stateValue("library-inits"), 0);

    TLibTiePie lib;  // binds and calls LibInit
    ASSERT_TRUE(lib.Load(ORVEX_VIRTUAL_SCOPE)) << lib.Error();
    lib.LstUpdate();
    EXPECT_EQ(station.stateValue("library-inits"), 1);
    const std::string name = "Orvex Virtual Scope HS3";
    EXPECT_EQ(lib.LstDevGetName(IDKIND_INDEX, 0u, nullptr, 0u), name.size());  // without the zero
    std::vector<char> buffer(name.size() + 1, 'x');
    EXPECT_EQ(lib.LstDevGetName(IDKIND_INDEX, 0u, buffer.data(), std::uint32_t(buffer.size())), name.size());
    EXPECT_EQ(std::string(buffer.data()), name);
    EXPECT_EQ(ReadDeviceName(lib), name);

    const TpHandle h = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    ASSERT_NE(h, LIBTIEPIE_HANDLE_INVALID);
    EXPECT_EQ(lib.LstOpenOscilloscope(IDKIND_INDEX, 0u), LIBTIEPIE_HANDLE_INVALID);
    EXPECT_EQ(lib.LibGetLastStatus(), -1);  // a second open is refused
    EXPECT_EQ(lib.DevTrGetInputIndexById(h, 0x12345u), LIBTIEPIE_TRIGGERIO_INDEX_INVALID);
    EXPECT_EQ(lib.LibGetLastStatus(), -4);
    lib.DevTrInSetEnabled(h, std::uint16_t(7), TpBool(1));
    EXPECT_EQ(lib.LibGetLastStatus(), -17);
    const std::uint16_t ext1 = lib.DevTrGetInputIndexById(h, TIID_EXT1);
    ASSERT_NE(ext1, LIBTIEPIE_TRIGGERIO_INDEX_INVALID);
    lib.DevTrInSetEnabled(h, ext1, TpBool(1));
    lib.ScpChTrSetEnabled(h, std::uint16_t(0), TpBool(0));  // on after opening
    lib.ScpSetSampleFrequency(h, 312500.0);
    lib.ScpSetRecordLength(h, std::uint64_t(1000));
    std::vector<float> u(1000), i(1000);
    auto waitReady = [&](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!lib.ScpIsDataReady(h) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return lib.ScpIsDataReady(h) != 0;
    };

    // No pulse: the default time-out triggers by itself after 0.1 s; TO_INFINITY waits.
    auto armed = std::chrono::steady_clock::now();
    ASSERT_TRUE(lib.ScpStart(h));
    ASSERT_TRUE(waitReady(1000));
    EXPECT_GE(std::chrono::steady_clock::now() - armed, std::chrono::milliseconds(100));
    EXPECT_EQ(lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), std::uint64_t(2000)), 1000u);
    EXPECT_EQ(lib.LibGetLastStatus(), 1);  // fewer samples than asked for: value clipped
    lib.ScpSetTriggerTimeOut(h, TO_INFINITY);
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_FALSE(waitReady(1000));
    lib.ScpStop(h);

    // The data-ready event: set once for each block, when the block is complete (after
    // its post-trigger part: here 0.1 s), never while none is; -1 turns it off.
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    auto announced = [&](int ms) {
        pollfd p{event, POLLIN, 0};
        std::uint64_t count = 0;
        return ::poll(&p, 1, ms) == 1 && ::read(event, &count, sizeof count) == sizeof count ? count : 0;
    };
    lib.ScpSetEventDataReady(h + 1, event);
    EXPECT_EQ(lib.LibGetLastStatus(), -3);  // not a scope's handle
    lib.ScpSetEventDataReady(h, event);
    EXPECT_EQ(lib.LibGetLastStatus(), 0);
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_EQ(announced(300), 0u);  // no trigger, no block
    lib.ScpStop(h);
    lib.ScpSetTriggerTimeOut(h, 0.1);
    lib.ScpSetRecordLength(h, std::uint64_t(31250));
    armed = std::chrono::steady_clock::now();
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_EQ(announced(2000), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - armed, std::chrono::milliseconds(200));
    EXPECT_TRUE(lib.ScpIsDataReady(h));  // complete when announced
    EXPECT_EQ(announced(200), 0u);      // once, though not yet read
    EXPECT_EQ(lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), std::uint64_t(1000)), 1000u);
    lib.ScpSetEventDataReady(h, -1);
    ASSERT_TRUE(lib.ScpStart(h));
    ASSERT_TRUE(waitReady(2000));
    EXPECT_EQ(announced(0), 0u);
    lib.ScpStop(h);
    ::close(event);
    lib.ScpSetRecordLength(h, std::uint64_t(1000));
    lib.ScpSetTriggerTimeOut(h, TO_INFINITY);

    // One block per start: the pulses between the read and the next start are missed.
    SerialEnd line(station.instrument);
    station.say("pulse-hz 100");
    line.write("VR2;IR6;BR1;S300;O;");
    ASSERT_NE(line.read("Z1").find("Z1"), std::string::npos);
    ASSERT_TRUE(lib.ScpStart(h));
    ASSERT_TRUE(waitReady(2000));
    ASSERT_EQ(lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), std::uint64_t(1000)), 1000u);
    // No pulse makes a block until the next start: the pulses are counted as missed.
    const long long delivered0 = station.stateValue("delivered"), missed0 = station.stateValue("missed");
    long long missed1 = missed0;
    for (int wait = 0; wait < 250 && missed1 - missed0 < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        missed1 = station.stateValue("missed");
    }
    EXPECT_GE(missed1 - missed0, 2);
    EXPECT_EQ(station.stateValue("delivered"), delivered0);
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_TRUE(waitReady(2000));
    line.write("X;");

    const long long closes = station.stateValue("closes");
    TScopeState opened;
    opened.ScopeHandle = h;
    CloseScope(lib, opened);
    EXPECT_EQ(station.stateValue("closes"), closes + 1);
    lib.Unload();
    EXPECT_EQ(station.stateValue("library-inits"), 0);
    EXPECT_EQ(station.stop(), 0);
}
