#include "platform/sources/testing/BusySaver.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sources::testing {
namespace {

constexpr qsizetype kPiece = 65536;

qint64 now() {
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The shortest of a few whole reads of the file at path, as it stands.
std::chrono::nanoseconds quickestRead(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    QByteArray bytes(qsizetype(std::max<off_t>(size, 0)), Qt::Uninitialized);
    qint64 quickest = -1;
    for (int round = 0; round < 5; ++round) {
        const qint64 start = now();
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t got = ::pread(fd, bytes.data() + at, size_t(bytes.size() - at), at);
            if (got <= 0) break;
            at += got;
        }
        const qint64 took = now() - start;
        quickest = quickest < 0 ? took : std::min(quickest, took);
    }
    ::close(fd);
    return std::chrono::nanoseconds(std::max<qint64>(quickest, 0));
}

}  // namespace

// In memory both processes share.
struct BusySaver::Shared {
    std::atomic<quint64> pieces{0};
    std::atomic<qint64> longestStill{0};
};

BusySaver::BusySaver(const QString& path, const QByteArray& first, const QByteArray& second, Way way) {
    if (first.size() != second.size()) {
        problem_ = QStringLiteral("the two saves differ in size");
        return;
    }
    hiding_ = way == Way::Writes ? std::chrono::nanoseconds(std::chrono::milliseconds(10)) : 2 * quickestRead(path);
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        problem_ = QStringLiteral("mmap: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    shared_ = new (memory) Shared;
    const QByteArray file = QFile::encodeName(path);
    child_ = ::fork();
    if (child_ < 0) {
        problem_ = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (child_ > 0) return;

    // The saver: only system calls from here on, and never a return into the test; it ends with the test.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(1);
    const int fd = ::open(file.constData(), way == Way::Writes ? O_WRONLY : O_RDWR);
    if (fd < 0) ::_exit(1);
    char* map = nullptr;
    if (way == Way::Mapping) {
        void* at = ::mmap(nullptr, size_t(first.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED) ::_exit(1);
        map = static_cast<char*>(at);
    }
    qint64 lastMoved = now();
    for (quint64 k = 1;; ++k) {
        const QByteArray& bytes = k % 2 ? second : first;
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            const size_t n = size_t(std::min(kPiece, bytes.size() - at));
            if (map)
                std::memcpy(map + at, bytes.constData() + at, n);
            else if (::pwrite(fd, bytes.constData() + at, n, at) < 0)
                ::_exit(1);
            // Since the last piece was done the file stood still at most this long (a piece stopped part way
            // included).
            const qint64 moved = now();
            qint64 longest = shared_->longestStill.load();
            while (moved - lastMoved > longest && !shared_->longestStill.compare_exchange_weak(longest, moved - lastMoved)) {
            }
            lastMoved = moved;
            shared_->pieces.fetch_add(1);
        }
    }
}

BusySaver::~BusySaver() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (shared_) ::munmap(shared_, sizeof(Shared));
}

void BusySaver::watch() {
    if (shared_) shared_->longestStill.store(0);
}

std::chrono::nanoseconds BusySaver::longestStill() {
    if (!shared_) return {};
    // The piece going on now ends, and with it any stand-still that began before this call.
    const quint64 seen = shared_->pieces.load();
    while (child_ > 0 && shared_->pieces.load() < seen + 2) {
        if (::waitpid(child_, nullptr, WNOHANG) == child_) child_ = -1;  // it could not save: nothing more moves
        ::usleep(100);
    }
    return std::chrono::nanoseconds(shared_->longestStill.load());
}

}  // namespace sources::testing
