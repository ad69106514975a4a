/*
 * Implements the channel helpers: it finds and checks the private runtime folder, names the
 * editor's socket in it, encodes and decodes frame headers and window ids, and asks the kernel who
 * holds the other end of a socket. The byte order is built by hand, so the bytes on the socket are
 * the same whatever the host's endianness.
 */
#include "webloomlib/Channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace webloomchannel {
namespace {

// Stores why only when the caller passed somewhere to keep it, and returns false so each check can
// refuse in one line.
bool refuse(std::string* problem, const std::string& why) {
    if (problem) *problem = why;
    return false;
}

// A folder that only this user can reach: anything else in its place is refused, never repaired.
bool isPrivateFolder(const std::string& path, std::string* problem) {
    // mkdir only creates; an existing entry (EEXIST) goes on to the checks below, so a folder made
    // earlier is used only if it still passes them.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return refuse(problem, path + ": " + std::strerror(errno));
    struct stat st {};
    // lstat rather than stat, so a symbolic link is judged as itself and its target is never
    // followed.
    if (::lstat(path.c_str(), &st) != 0) return refuse(problem, path + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return refuse(problem, path + " is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse(problem, path + " is not a folder");
    if (st.st_uid != ::geteuid()) return refuse(problem, path + " belongs to another user");
    // Any group or other permission bit refuses the folder, e.g. 0750 or 0755; only 0700 and
    // narrower pass.
    if ((st.st_mode & 077) != 0) return refuse(problem, path + " is open to other users");
    return true;
}

// Only absolute paths count; an unset, empty or relative value gives an empty string, and the
// caller falls back.
std::string envFolder(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// Least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
void putLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xffu));
}

std::uint32_t getLe32(const char* p) {
    std::uint32_t v = 0;
    // Works from p[3] down, so p[0] ends as the lowest byte.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// The low 32 bits come from the first four bytes, matching windowIdBytes.
std::uint64_t getLe64(const char* p) { return getLe32(p) | (std::uint64_t{getLe32(p + 4)} << 32); }

}  // namespace

std::optional<std::string> runtimeFolder(std::string* problem) {
    std::string path;
    if (const std::string runtime = envFolder("XDG_RUNTIME_DIR"); !runtime.empty()) {
        path = runtime + "/lumaro";
    } else {
        std::string temp = envFolder("TMPDIR");
        if (temp.empty()) temp = "/tmp";
        // The uid keeps users apart in a shared temp folder, e.g. /tmp/lumaro-1000.
        path = temp + "/lumaro-" + std::to_string(::geteuid());
    }
    if (!isPrivateFolder(path, problem)) return std::nullopt;
    return path;
}

std::optional<std::string> socketPath(const std::string& folder, pid_t pid) {
    std::string path = folder + "/webloom-" + std::to_string(pid) + ".sock";
    // sun_path must also hold the terminating NUL, hence >= rather than >.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

std::string header(std::uint32_t code, std::uint32_t length) {
    std::string out;
    putLe32(out, code);
    putLe32(out, length);
    return out;
}

void parseHeader(const char* bytes, std::uint32_t& code, std::uint32_t& length) {
    code = getLe32(bytes);
    length = getLe32(bytes + 4);
}

std::string windowIdBytes(std::uint64_t id) {
    std::string out;
    putLe32(out, static_cast<std::uint32_t>(id));
    // Low half first, then high half, so parseWindowId reads it back through getLe64.
    putLe32(out, static_cast<std::uint32_t>(id >> 32));
    return out;
}

std::uint64_t parseWindowId(const char* bytes) { return getLe64(bytes); }

std::optional<Peer> peerOf(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    // The size is checked as well, so a short answer from getsockopt is never taken for a peer.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return std::nullopt;
    return Peer{cred.uid, cred.pid};
}

}  // namespace webloomchannel
