#include "platform/files/testing/FifoTrap.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace files::testing {

FifoTrap::FifoTrap(const QString& path) : path_(path) {
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

FifoTrap::~FifoTrap() {
    if (end_ >= 0) ::close(end_);
}

void FifoTrap::listen() {
    // Read and write: opening a FIFO so never waits, and both a waiting reader and a waiting writer go on.
    if (end_ < 0) end_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

QByteArray FifoTrap::heard() {
    QByteArray out;
    char buffer[4096];
    ssize_t n = 0;
    while (end_ >= 0 && (n = ::read(end_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

bool FifoTrap::endsWithoutWaiting(const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended) {
        listen();
        // A reader that got in now has something to read instead of waiting for it.
        [[maybe_unused]] const ssize_t fed = ::write(end_, "released\n", 9);
    }
    worker.join();
    done.get();
    return ended;
}

}  // namespace files::testing
