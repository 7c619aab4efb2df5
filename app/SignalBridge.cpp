#include "SignalBridge.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace orvex {
namespace {
int pipeFds[2] = {-1, -1};
std::atomic<bool> received{false};

void onSignal(int)
{
    received.store(true);
    const char b = 1;
    [[maybe_unused]] auto n = ::write(pipeFds[1], &b, 1);
}
}  // namespace

void SignalBridge::Install()
{
    if (pipeFds[0] >= 0) return;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // The starter held them back until now: a signal that came meanwhile arrives here.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool SignalBridge::Received() { return received.load(); }

// Installed when the program is loaded, before any other initialisation of its own.
[[gnu::constructor(101)]] static void installEarly() { SignalBridge::Install(); }

SignalBridge::SignalBridge(QObject* parent) : QObject(parent)
{
    Install();
    if (pipeFds[0] < 0) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {
        }
        emit endRequested();
    });
    // A signal that came before this point waits in the pipe and is seen at once.
}

SignalBridge::~SignalBridge()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
}

}  // namespace orvex
