#pragma once

#include <cstdint>

// The one page editor this process started: started from the installed program, talked to only while
// it runs and only through its own socket, and forgotten once it has ended.
namespace editorprocess {

// Starts the editor unless ours still runs; true once one of ours is ready (its socket accepted within
// 5000 ms, from our user and the started process).
bool start(bool hidden);
// Sends one command and waits for its answer; false when no editor of ours runs, the peer is not it, or
// it could not do the command.
bool send(std::uint32_t code, const char* text);
// The window system's id of the editor's window; 0 when none of ours runs or it shows no window.
std::uint64_t window();
// Waits a while for an editor asked to close to end, then forgets it.
void forgetAfterClose();

}  // namespace editorprocess
