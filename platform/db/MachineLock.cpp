/*
 * Takes a machine-wide lock by binding a Unix socket to an abstract name derived from the lock's
 * name. The bound descriptor is the lock, and the destructor frees the name by closing it.
 */
#include "platform/db/MachineLock.h"

#include <QCryptographicHash>

#include <thread>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace db::detail {

std::optional<MachineLock> MachineLock::take(const QByteArray& name, std::chrono::steady_clock::time_point deadline) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Abstract names start with a NUL; a digest keeps any name within the address's bound.
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex();
    const QByteArray text = QByteArrayLiteral("lumaro-").append(digest);
    std::memcpy(address.sun_path + 1, text.constData(), size_t(text.size()));
    // The length counts the leading NUL and the text but no terminator: abstract names are exactly
    // this many bytes, so adding a trailing zero would make a different name.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(text.size()));
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::nullopt;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return MachineLock(fd);
        const int why = errno;
        ::close(fd);
        // Only a name held elsewhere is worth waiting for, and any other bind failure ends at
        // once. The deadline is checked after a failed try, so a past deadline still gets one
        // attempt.
        if (why != EADDRINUSE || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

MachineLock::~MachineLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace db::detail
