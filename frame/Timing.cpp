/*
 * Waits by a tick counter. Without an application object the thread just sleeps. Otherwise nested
 * event loops run until the time has passed, so other handlers may run during the wait.
 */
#include "Timing.h"

#include "Startup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace orvex {

void DelayUs(double microseconds)
{
    const std::int64_t start = ReadCounter();
    auto elapsedUs = [&] { return double(ReadCounter() - start) / TicksPerUs; };
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(microseconds)));
        return;
    }
    // Sleep in the event loop rather than spinning; the timer wakes it in time.
    while (elapsedUs() <= microseconds) {
        const double leftMs = (microseconds - elapsedUs()) / 1000.0;
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The timer takes whole milliseconds, at least one: with 2500 µs left it runs 2 ms, then 1
        // ms for the last half.
        timer.start(leftMs < 1.0 ? 1 : int(leftMs));
        loop.exec();
    }
}

void DelayMs(std::uint16_t milliseconds)
{
    if (milliseconds == 0) return;
    DelayUs(double(milliseconds) * 1000.0);
}

}  // namespace orvex
