#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// The channel between the bridge library and the page editor it started: a Unix socket named for the
// editor's process id in the user's private runtime folder, one frame per command (code and length as
// little-endian uint32, then the text with its NUL), answered by one byte once the command is done.
namespace webloomchannel {

enum Code : std::uint32_t {
    InsertText = 1,
    InsertImage = 10,
    InsertMedia = 11,
    SaveDocument = 20,
    WriteHtml = 21,
    OpenDocument = 22,
    Show = 30,
    Close = 31,
    QuestionnaireAddress = 32,
    Window = 33,
};

// Answers: the command was done, or the editor could not do it (a file it could not write or read).
constexpr unsigned char kDone = 1;
constexpr unsigned char kFailed = 0;

// Longest text a frame carries, its NUL included; longer ones are refused by both ends.
constexpr std::uint32_t kMaxText = 64u << 20;
constexpr std::size_t kHeaderSize = 8;

// Window is answered by kDone and then the window system's id of the editor's window (an X11 window;
// 0 while it shows none) as a little-endian uint64, so that Lumaro's tool windows can stand above it.
constexpr std::size_t kWindowIdSize = 8;
std::string windowIdBytes(std::uint64_t id);
std::uint64_t parseWindowId(const char* bytes);

// The user's private runtime folder: $XDG_RUNTIME_DIR/lumaro, else lumaro-<uid> in the temp folder, made
// with mode 0700 when missing. nullopt when it cannot be made, or when what stands there is a link, not a
// folder, another user's, or open to others; problem then says why.
std::optional<std::string> runtimeFolder(std::string* problem = nullptr);

// Where the editor of process pid listens; nullopt when the path is too long for a socket.
std::optional<std::string> socketPath(const std::string& folder, pid_t pid);

// The header of a frame.
std::string header(std::uint32_t code, std::uint32_t length);
// Code and length from a header of kHeaderSize bytes.
void parseHeader(const char* bytes, std::uint32_t& code, std::uint32_t& length);

struct Peer {
    uid_t uid;
    pid_t pid;
};
// Who holds the other end of a connected Unix socket, as the kernel saw it connect or listen.
std::optional<Peer> peerOf(int fd);

}  // namespace webloomchannel
