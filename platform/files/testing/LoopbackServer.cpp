#include "platform/files/testing/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace files::testing {

LoopbackServer::LoopbackServer(Serve serve) : serve_(std::move(serve)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;  // port() stays 0
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    // The acceptor sees this within one 20 ms poll and leaves its loop. Only after that join is
    // connections_ read here, without a lock.
    ending_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    // No thread is added any more: the connections are shut down so that blocked serves return.
    for (const int c : connections_) ::shutdown(c, SHUT_RDWR);
    for (std::thread& t : threads_) t.join();
    for (const int c : connections_) ::close(c);
    if (listener_ >= 0) ::close(listener_);
}

void LoopbackServer::acceptLoop() {
    while (!ending_) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        ++accepted_;
        connections_.push_back(c);
        // The descriptor stays open until the destructor, so its number is never reused under a serve.
        threads_.emplace_back([this, c] {
            serve_(c, ending_);
            ::shutdown(c, SHUT_RDWR);
        });
    }
}

bool LoopbackServer::sendAll(int descriptor, const char* bytes, size_t size, const std::atomic<bool>& ending) {
    // Stops early once ending is set, and then returns false unless everything was already sent.
    while (size > 0 && !ending) {
        const ssize_t n = ::send(descriptor, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return size == 0;
}

bool LoopbackServer::readLine(int descriptor, std::string& line) {
    line.clear();
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing after the newline is taken from the socket before a later
        // read.
        const ssize_t n = ::recv(descriptor, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace files::testing
