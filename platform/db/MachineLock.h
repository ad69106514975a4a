#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

namespace db::detail {

// A lock every program of this machine sees, by name, without a file: an abstract socket name, which the
// kernel frees however its holder ends (a kill included). For steps that two programs must not take at once.
class MachineLock {
  public:
    // Waits for the name until the deadline; nothing when it stays taken (or no socket can be made).
    static std::optional<MachineLock> take(const QByteArray& name, std::chrono::steady_clock::time_point deadline);
    ~MachineLock();
    MachineLock(MachineLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    MachineLock& operator=(MachineLock&&) = delete;
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

  private:
    explicit MachineLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace db::detail
