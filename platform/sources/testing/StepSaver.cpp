#include "platform/sources/testing/StepSaver.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sources::testing {
namespace {

// One byte through the socket, through interruptions; false at its end or on a failure (never a signal: a
// saver gone must not end the test).
bool send(int fd, char c) {
    for (;;) {
        const ssize_t n = ::send(fd, &c, 1, MSG_NOSIGNAL);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool receive(int fd, char* c) {
    for (;;) {
        const ssize_t n = ::recv(fd, c, 1, 0);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// The saver: only system calls from here on, and never a return into the test; it ends with the test or
// when told no more.
[[noreturn]] void save(const QByteArray& file, const std::vector<StepSaver::Step>& steps, int test) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ::_exit(1);
    const int fd = ::open(file.constData(), O_RDWR);
    if (fd < 0) ::_exit(1);
    char* map = nullptr;
    off_t mapped = 0;
    for (const StepSaver::Step& s : steps) {
        if (s.kind != StepSaver::Step::Kind::WriteMapped || map) continue;
        mapped = ::lseek(fd, 0, SEEK_END);
        void* at = mapped > 0 ? ::mmap(nullptr, size_t(mapped), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (at == MAP_FAILED) ::_exit(1);
        map = static_cast<char*>(at);
        const long page = ::sysconf(_SC_PAGESIZE);
        for (off_t k = 0; k < mapped; k += page) {  // every page made writable now, with what it holds
            volatile char* p = map + k;
            *p = *p;
        }
    }
    if (!send(test, 'r')) ::_exit(1);
    for (const StepSaver::Step& s : steps) {
        char c = 0;
        if (!receive(test, &c)) ::_exit(0);
        bool ok = true;
        switch (s.kind) {
        case StepSaver::Step::Kind::CutTo: ok = ::ftruncate(fd, off_t(s.at)) == 0; break;
        case StepSaver::Step::Kind::Write:
            ok = ::pwrite(fd, s.bytes.constData(), size_t(s.bytes.size()), off_t(s.at)) == s.bytes.size();
            break;
        case StepSaver::Step::Kind::WriteMapped:
            ok = s.at + s.bytes.size() <= mapped;
            if (ok) std::memcpy(map + s.at, s.bytes.constData(), size_t(s.bytes.size()));
            break;
        }
        if (!send(test, ok ? '1' : '0')) ::_exit(1);
    }
    char c = 0;
    while (receive(test, &c)) {  // no step left: stands still until the test ends
    }
    ::_exit(0);
}

}  // namespace

StepSaver::StepSaver(const QString& path, std::vector<Step> steps) {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        problem_ = QStringLiteral("socketpair: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    const QByteArray file = QFile::encodeName(path);
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ends[0]);
        save(file, steps, ends[1]);
    }
    ::close(ends[1]);
    saver_ = ends[0];
    if (child_ < 0) {
        problem_ = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    char c = 0;
    if (!receive(saver_, &c) || c != 'r') problem_ = QStringLiteral("the saver could not open or map ") + path;
}

StepSaver::~StepSaver() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    if (saver_ >= 0) ::close(saver_);
}

bool StepSaver::next() {
    if (!problem_.isEmpty()) return false;
    char c = 0;
    if (!send(saver_, 's') || !receive(saver_, &c)) {
        problem_ = QStringLiteral("the saver is gone");
        return false;
    }
    if (c != '1') problem_ = QStringLiteral("a step of the save failed");
    return c == '1';
}

}  // namespace sources::testing
