#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace files::testing {

// A TCP server on 127.0.0.1 at a free port for peers that behave as no real server should (never answering,
// answering without end): each connection is served on a thread of its own by serve(descriptor, ending),
// where ending turns true once the server is being destroyed; the descriptor is closed after serve returns.
// The destructor stops accepting, shuts every connection down (so a blocked serve returns) and joins.
class LoopbackServer {
public:
    using Serve = std::function<void(int descriptor, const std::atomic<bool>& ending)>;
    explicit LoopbackServer(Serve serve);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer();

    quint16 port() const { return port_; }
    // Connections accepted so far.
    int accepted() const { return accepted_; }

    // Writes all of bytes; false once the other side is gone (no SIGPIPE) or the server is ending.
    static bool sendAll(int descriptor, const char* bytes, size_t size, const std::atomic<bool>& ending);
    // One line without its CR LF, read byte by byte; false at the end of the stream.
    static bool readLine(int descriptor, std::string& line);

private:
    void acceptLoop();

    Serve serve_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> ending_ = false;
    std::atomic<int> accepted_ = 0;
    std::vector<int> connections_;      // the acceptor's until the destructor joins it
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace files::testing
