/*
 * Drives drawing from the acquisition ring. An eventfd the ring knows as NotifyFd wakes the main
 * thread, and tryDraw takes the newest slot unless frozen, ending, or within kMinFrameMs of the
 * last frame. A single-shot timer covers records that arrive too early. Stop must detach the
 * descriptor from the ring before closing it.
 */
#include "DisplayLoop.h"

#include "MeasurementState.h"
#include "ProgramEnd.h"
#include "Records.h"

#include <QSocketNotifier>

#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvex {

TDisplayLoop::TDisplayLoop(std::function<void(int)> draw, QObject* parent) : QObject(parent), draw_(std::move(draw))
{
    // If eventfd fails there is no notifier; only the spacing timer and SetAnzeigeLaeuft call
    // tryDraw.
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            std::uint64_t n;
            // The read resets the counter so the notifier goes quiet, and any number of
            // publications collapses into one draw.
            [[maybe_unused]] auto r = ::read(fd_, &n, sizeof n);
            tryDraw();
        });
        Acquisition().Ring.NotifyFd = fd_;
    }
    spacing_.setSingleShot(true);
    connect(&spacing_, &QTimer::timeout, this, &TDisplayLoop::tryDraw);
}

TDisplayLoop::~TDisplayLoop() { Stop(); }

void TDisplayLoop::Stop()
{
    if (stopped_) return;
    stopped_ = true;
    spacing_.stop();
    // Detached before closing, so the ring no longer holds a descriptor number that may be reused.
    Acquisition().Ring.NotifyFd = -1;
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TDisplayLoop::ApplyProcessPriority(int progPriority, int affinityMask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Only CPUs 0–31 can be chosen; an empty mask leaves the affinity as it is.
    for (int cpu = 0; cpu < 32; ++cpu)
        if (affinityMask & (1 << cpu)) CPU_SET(cpu, &set);
    if (CPU_COUNT(&set) > 0) ::sched_setaffinity(0, sizeof set, &set);
    // idle, below normal (twice), unchanged, above normal, high, realtime
    static const int nice[] = {19, 10, 10, 0, -5, -10, -15};
    // Index 3 means unchanged and out-of-range values are ignored, as are refusals by the system.
    if (progPriority >= 0 && progPriority <= 6 && progPriority != 3) ::setpriority(PRIO_PROCESS, 0, nice[progPriority]);
}

void TDisplayLoop::SetAnzeigeLaeuft(bool on)
{
    running_ = on;
    if (on) tryDraw();  // the newest record published while frozen, at once
}

void TDisplayLoop::tryDraw()
{
    if (stopped_ || ProgramEndRequested || !running_) return;
    const qint64 now = ReadCounter() / TicksPerMs;
    // Last frame at 100 ms and now 108 ms: a 7 ms timer is started, and only one is ever pending.
    if (now - lastFrame_ < kMinFrameMs) {
        if (!spacing_.isActive()) spacing_.start(int(kMinFrameMs - (now - lastFrame_)));
        return;
    }
    const int slot = Acquisition().Ring.TakeNewest();
    if (slot < 0) return;
    // Set only when a frame is drawn, so an empty ring does not delay the next one.
    lastFrame_ = now;
    const std::int64_t t = ReadCounter();
    draw_(slot);
    // Draw time is added in counter ticks for the status line's average.
    Measurement().DrawTicks.fetch_add(ReadCounter() - t);
    Measurement().DrawCount.fetch_add(1);
}

}  // namespace orvex
