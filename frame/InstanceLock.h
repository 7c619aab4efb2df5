#pragma once
// Single-instance test: a lock file in the runtime directory, held for the life of
// the process and released by the system when the process dies.
#include <QString>

namespace orvex {

class InstanceLock {
public:
    enum class Result { Acquired, AlreadyHeld, Failed };
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result Acquire(const QString& directory, const QString& name);

private:
    int fd_ = -1;
};

}  // namespace orvex
