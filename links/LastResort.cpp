#include "LastResort.h"

#include <atomic>
#include <cstddef>
#include <iterator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <termios.h>
#include <unistd.h>

namespace orvex::lastresort {
namespace {

std::atomic<int> instrumentFd{-1};
std::atomic<bool> orderly{false};
std::atomic<bool> installed{false};
void (*exitHook)() = nullptr;

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previous[sizeof kFatal / sizeof kFatal[0]];

void onExit()
{
    if (orderly.load()) return;
    SwitchOff();
    if (exitHook) exitHook();
    // The rest of an exit from the middle of the program (static objects torn down
    // under running threads) is what crashes: the process ends here.
    std::_Exit(1);
}

void onFatal(int sig, siginfo_t* info, void*)
{
    SwitchOff();
    // The handler that was there before (the default, a sanitizer's) deals with the
    // fault as it would have: a fault repeats on return, a sent signal is raised again.
    for (std::size_t k = 0; k < std::size(kFatal); ++k)
        if (kFatal[k] == sig) ::sigaction(sig, &previous[k], nullptr);
    if (!info || info->si_code <= 0 || sig == SIGABRT) ::raise(sig);
}

}  // namespace

void SetInstrumentFd(int fd) noexcept { instrumentFd.store(fd); }

void OrderlyEnd() noexcept { orderly.store(true); }

void SwitchOff() noexcept
{
    const int fd = instrumentFd.load();
    if (fd < 0) return;
    static constexpr char off[] = "X;";
    std::size_t done = 0;
    for (int waits = 0; done < 2 && waits < 200;) {
        const ssize_t n = ::write(fd, off + done, 2 - done);
        if (n > 0) done += std::size_t(n);
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) {
            const timespec pause{0, 500000};
            ::nanosleep(&pause, nullptr);
            ++waits;
        } else return;
    }
    ::tcdrain(fd);  // on the line before the descriptor goes with the process
}

void Install(void (*beforeExit)())
{
    if (installed.exchange(true)) return;
    exitHook = beforeExit;
    // Registered after the program's modules and Qt's own exit work: it runs before them.
    std::atexit(onExit);
    struct sigaction sa {};
    sa.sa_sigaction = onFatal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (std::size_t k = 0; k < std::size(kFatal); ++k) ::sigaction(kFatal[k], &sa, &previous[k]);
}

}  // namespace orvex::lastresort
