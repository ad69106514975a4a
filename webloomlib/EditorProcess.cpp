#include "webloomlib/EditorProcess.h"

#include "platform/forms/Timers.h"
#include "webloomlib/Channel.h"

#include <QFile>
#include <QSettings>
#include <QString>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace webloomchannel;

namespace editorprocess {
namespace {

constexpr auto kReadyWithin = 5000ms;
constexpr int kPauseAfterStartMs = 1000;
// A command that writes a large page may take a while; an editor that never answers is given up.
constexpr int kAnswerWithinMs = 60000;
constexpr auto kCloseWithin = 5000ms;

struct Editor {
    pid_t pid = 0;
    std::string socket;
};

std::mutex& guard() {
    static std::mutex m;
    return m;
}

Editor& ours() {
    static Editor editor;
    return editor;
}

// True once the child has ended (and is reaped), or is no child of ours any more.
bool hasEnded(pid_t pid) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r != 0;
}

bool running() {
    Editor& e = ours();
    if (e.pid <= 0) return false;
    if (!hasEnded(e.pid)) return true;
    e = {};
    return false;
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);  // socketPath checked the length
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (r < 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Only the process we started, running as this user, is the editor: anything else that listens on its
// path is not told a word.
bool isOurs(int fd, pid_t pid) {
    const std::optional<Peer> peer = peerOf(fd);
    return peer && peer->uid == ::geteuid() && peer->pid == pid;
}

bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The answer's size bytes, each part within the time an answer may take.
bool readAnswer(int fd, char* answer, std::size_t size) {
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, kAnswerWithinMs);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) return false;
        ssize_t n;
        do {
            n = ::read(fd, answer, size);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        answer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The program in the install folder that the machine's administrator names (Webloom/InstallDir of the
// system-wide settings), else the one built beside this library.
std::optional<std::string> installedProgram() {
    const QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, u"Lumaro"_s, u"Lumaro"_s);
    const QVariant value = machine.value(u"Webloom/InstallDir"_s);
    const QString folder = value.isValid() ? value.toString() : QStringLiteral(WEBLOOM_DEFAULT_INSTALL_DIR);
    if (folder.isEmpty()) return std::nullopt;
    QString program = folder;
    while (program.endsWith(u'/')) program.chop(1);
    program += u"/webloom"_s;
    return QFile::encodeName(program).toStdString();
}

pid_t spawn(const std::string& program, bool hidden) {
    std::string hide = "HIDE";
    std::string path = program;
    std::vector<char*> argv{path.data()};
    if (hidden) argv.push_back(hide.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Between fork and exec only async-signal-safe calls. The editor ends with this process; a parent
        // gone already means nobody is left to talk to it. No descriptor of ours goes with it.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
        ::close_range(3, ~0U, 0);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

bool answers(pid_t pid, const std::string& socket) {
    const int fd = connectTo(socket);
    if (fd < 0) return false;
    const bool ok = isOurs(fd, pid);
    ::close(fd);
    return ok;
}

void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool becameReady(pid_t pid, const std::string& socket) {
    const auto deadline = std::chrono::steady_clock::now() + kReadyWithin;
    while (std::chrono::steady_clock::now() < deadline) {
        if (hasEnded(pid)) return false;
        if (answers(pid, socket)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

bool start(bool hidden) {
    std::lock_guard lock(guard());
    if (running()) {
        if (answers(ours().pid, ours().socket)) return true;
        // Ending (its last threads still going) or no longer listening: as good as gone.
        stop(ours().pid);
        ours() = {};
    }
    const std::optional<std::string> folder = runtimeFolder();
    const std::optional<std::string> program = installedProgram();
    if (!folder || !program) return false;
    const pid_t pid = spawn(*program, hidden);
    if (pid < 0) return false;
    const std::optional<std::string> socket = socketPath(*folder, pid);
    if (!socket || !becameReady(pid, *socket)) {
        stop(pid);  // an editor we cannot talk to would only stand in the way
        return false;
    }
    ours() = {pid, *socket};
    std::this_thread::sleep_for(std::chrono::milliseconds(forms::scaledDelay(kPauseAfterStartMs)));
    return true;
}

namespace {

// One command and its answer of answerSize bytes, the first of which says whether it was done.
std::optional<std::string> exchange(std::uint32_t code, const char* text, std::size_t answerSize) {
    std::lock_guard lock(guard());
    if (!running()) return std::nullopt;
    const std::size_t size = text ? std::strlen(text) + 1 : 0;
    if (size > kMaxText) return std::nullopt;
    const Editor e = ours();
    const int fd = connectTo(e.socket);
    if (fd < 0) return std::nullopt;
    std::string answer(answerSize, static_cast<char>(kFailed));
    const std::string head = header(code, static_cast<std::uint32_t>(size));
    const bool ok = isOurs(fd, e.pid) && writeAll(fd, head.data(), head.size()) && writeAll(fd, text, size) &&
                    readAnswer(fd, answer.data(), answer.size());
    ::close(fd);
    if (!ok || static_cast<unsigned char>(answer[0]) != kDone) return std::nullopt;
    return answer;
}

}  // namespace

bool send(std::uint32_t code, const char* text) { return exchange(code, text, 1).has_value(); }

std::uint64_t window() {
    const std::optional<std::string> answer = exchange(Window, nullptr, 1 + kWindowIdSize);
    return answer ? parseWindowId(answer->data() + 1) : 0;
}

void forgetAfterClose() {
    std::lock_guard lock(guard());
    const auto deadline = std::chrono::steady_clock::now() + kCloseWithin;
    while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ours() = {};
}

}  // namespace editorprocess
