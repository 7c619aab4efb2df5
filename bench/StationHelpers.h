/*
 * Helpers for benchmarks that drive a separate station process. spawn starts it, waitForFile polls
 * for a file to appear, cpuSeconds reads its used CPU time from /proc, and mapScope maps its
 * shared scope state read-only.
 */
#pragma once
// A virtual station in its own process for the benchmarks, and the program beside it.
#include "ScopeShared.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchhelp {

// argv[0] must be a path, since posix_spawn does not search PATH. Output and errors go to
// /dev/null, and input does too unless stdinFd is given.
inline pid_t spawn(std::vector<std::string> args, const std::string& cwd = {}, int stdinFd = -1)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = -1;
    ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

inline bool waitForFile(const std::string& path, int ms = 5000)
{
    // Polls every 20 ms, ms/20 times: the default 5000 gives 250 tries.
    for (int i = 0; i < ms / 20; ++i) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// CPU seconds a process has used so far.
inline double cpuSeconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // Skips the first 13 fields of stat, leaving utime and stime in clock ticks.
    for (int k = 0; k < 13 && f >> field; ++k) {
    }
    long utime = 0, stime = 0;
    f >> utime >> stime;
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

inline const sim::ScopeShared* mapScope(const std::string& rendezvous)
{
    const int fd = ::shm_open(sim::ScopeMemoryName(rendezvous).c_str(), O_RDONLY, 0);
    if (fd < 0) return nullptr;
    void* p = ::mmap(nullptr, sizeof(sim::ScopeShared), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<const sim::ScopeShared*>(p);
}

}  // namespace benchhelp
