// Loaded into hfaxd (LD_PRELOAD) by the private server that stands for one whose clock is behind its
// files' stamps: the time a program reads is a second behind the stamps the kernel writes, as a coarse
// clock can be behind the fine stamps of a new kernel.
#include <time.h>

// Exported whatever the tree's default visibility: the loader must find it before the C library's.
extern "C" __attribute__((visibility("default"))) time_t time(time_t* out) noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t behind = now.tv_sec - 1;
    if (out) *out = behind;
    return behind;
}
