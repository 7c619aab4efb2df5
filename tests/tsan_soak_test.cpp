// Soak of the acquisition core under ThreadSanitizer: the virtual station pulsing at
// 200 Hz with 50,000-sample records, the real acquisition thread with ramp and limit
// trips, a display thread taking the newest records and a reader copying the
// characteristic store. Any data race makes ThreadSanitizer fail the run.
//   ORVEX_SOAK_SECONDS=180 ctest -L tsan     (default 20 s)
#include "AcquisitionThread.h"
#include "ProgramEnd.h"
#include "StationProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace orvex;

namespace {

// Stands in for the instrument link: writes commands to the line and reads replies.
struct Link : IAcquisitionHost {
    SerialEnd line;
    TMeasurementState& m;
    std::mutex writeMutex;
    std::atomic<int> trips{0};
    explicit Link(const QString& path, TMeasurementState& state) : line(path), m(state) {}
    void SendCommand(const std::string& c) override
    {
        std::lock_guard g(writeMutex);
        line.write(c + ";");
    }
    void ShowLimitError(const TLimitTrip&) override { ++trips; }
    void LogLine(const std::string&) override {}
    // Reads replies: Z0/Z1 set the measuring flag, S the reported setpoint.
    void pump(const std::atomic<bool>& stop)
    {
        std::string buffer;
        while (!stop) {
            buffer += line.read("\n", 20);
            std::size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                const std::string reply = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                if (reply == "Z1") m.MessungAktiv = true;
                if (reply == "Z0" || reply.rfind("ZE", 0) == 0) m.MessungAktiv = false;
                if (reply.size() == 5 && reply[0] == 'S') m.SollwertManuell = std::atoi(reply.c_str() + 1);
            }
        }
    }
};

}  // namespace

TEST(AcquisitionSoak, RampsTripsAndReadersWithoutRaces)
{
    const char* env = std::getenv("ORVEX_SOAK_SECONDS");
    const int seconds = env ? std::atoi(env) : 20;
    StationProcess station;
    ASSERT_TRUE(station.start({"--pulse-hz", "200"}));
    setenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit().constData(), 1);

    TLibTiePie lib;
    ASSERT_TRUE(lib.Load(ORVEX_VIRTUAL_SCOPE));
    lib.LstUpdate();
    TScopeState scope;
    scope.ScopeHandle = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    ASSERT_NE(scope.ScopeHandle, 0u);
    scope.TriggerInput = lib.DevTrGetInputIndexById(scope.ScopeHandle, TIID_EXT1);
    scope.SamplefreqDC = 5e6;  // 11 ms at 5 MHz: 50,000 samples after the cap
    scope.ScopeReady = true;

    TMeasurementState m;
    m.StromBereichWert = 1;  // 1 mA
    m.SpannungsBereichWert = 1;  // 1 kV
    m.StromGrenze = 0.8;
    m.SpannungsGrenze = 0.9;
    m.AutostartModus = true;
    m.Schrittweite = 5;
    m.StromEinheit.set("mA");
    m.SpannungsEinheit.set("kV");
    TAcquisitionShared shared;
    Link link(station.instrument, m);
    TAcquisitionSettings settings;
    settings.ScanPriority = 3;
    THS3Thread thread(lib, scope, m, shared, link, settings);

    std::atomic<bool> stop{false};
    std::thread replies([&] { link.pump(stop); });
    auto start = [&] {
        m.GrenzwertAusgeloest = false;
        m.RampenSollwert = 100;
        shared.Ring.Reset();
        shared.KennpunktIndex = -1;
        link.SendCommand("VR2");
        link.SendCommand("IR6");
        link.SendCommand("BR1");
        link.SendCommand("S100");
        link.SendCommand("O");
    };
    start();
    thread.Resume();

    long drawn = 0, copies = 0;
    double checksum = 0, storeChecksum = 0;
    std::thread display([&] {
        while (!stop) {
            const int s = shared.Ring.TakeNewest();
            if (s >= 0) {
                const TSample& r = shared.Ring.Slots[s];
                for (int k = 0; k < r.Samplesize; k += 97) checksum += r.U[k] + r.I[k];
                ++drawn;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::thread store([&] {
        while (!stop) {
            const auto snap = shared.Kennpunkte.Copy(shared.KennpunktIndex + 1);
            storeChecksum += snap.U.empty() ? 0 : snap.U.back();
            ++copies;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // The operator starts again whenever the output went off: after a trip, and also
    // after the instrument switched off by itself (its overcurrent protection may be
    // first when a step jumps far past the limit), which leaves no trip to wait for.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool wasOn = false;
    int starts = 1;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (m.MessungAktiv) {
            wasOn = true;
        } else if (wasOn) {
            wasOn = false;
            start();
            ++starts;
        }
    }
    stop = true;
    ProgramEndRequested = true;
    thread.Terminate();
    thread.WaitFor();
    display.join();
    store.join();
    replies.join();
    link.SendCommand("X");
    ProgramEndRequested = false;

    std::printf("records %d trips %d starts %d drawn %ld copies %ld\n", m.AcqCount.load(), link.trips.load(), starts, drawn,
                copies);
    EXPECT_TRUE(m.ThreadStopped);
    EXPECT_GT(m.AcqCount.load(), 5 * seconds);  // records are slow under the sanitizer
    EXPECT_GT(drawn, 10);
    EXPECT_GT(copies, 10);
    EXPECT_GT(link.trips.load(), 1);
    EXPECT_TRUE(std::isfinite(checksum + storeChecksum));
    CloseScope(lib, scope);
    lib.Unload();
}
