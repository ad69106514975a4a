#pragma once

// Every benchmark's time limit: past it the program says it ran out of time, kills the processes it
// started and exits non-zero, so a benchmark stuck on a window or a peer fails instead of hanging.
namespace benchlimit {

// Exit code of a benchmark that ran out of time.
constexpr int kOutOfTime = 124;

// Starts the limit: LUMARO_BENCH_LIMIT (seconds) when set, else defaultSeconds. `name` goes into the
// message. Call once, first thing in main.
void start(const char* name, int defaultSeconds);

}  // namespace benchlimit
