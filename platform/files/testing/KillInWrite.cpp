// Loaded (LD_PRELOAD) into a program a test means to kill in the middle of writing a file: the first write to
// the LM_KILL_IN_WRITE_AT-th file (1 unless set) whose path matches the pattern LM_KILL_IN_WRITE (fnmatch)
// writes half its bytes and kills the process (SIGKILL), as a power cut or kill -9 would find it there.
#include <dlfcn.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

WriteCall realWrite() {
    static const WriteCall next = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    return next;
}

// The paths that matched so far, to count files rather than writes.
char seen[16][4096];
int seenCount = 0;

bool isNewMatch(int fd) {
    const char* pattern = getenv("LM_KILL_IN_WRITE");
    if (!pattern || !*pattern) return false;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    if (fnmatch(pattern, path, 0) != 0) return false;
    for (int i = 0; i < seenCount; ++i)
        if (strcmp(seen[i], path) == 0) return false;
    if (seenCount < 16) strcpy(seen[seenCount++], path);
    return true;
}

}  // namespace

// Exported whatever the tree's default visibility: the loader must find it before the C library's.
extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* bytes, size_t count) {
    if (count > 1 && isNewMatch(fd)) {
        const char* at = getenv("LM_KILL_IN_WRITE_AT");
        if (seenCount >= (at ? atoi(at) : 1)) {
            realWrite()(fd, bytes, count / 2);
            raise(SIGKILL);
        }
    }
    return realWrite()(fd, bytes, count);
}
