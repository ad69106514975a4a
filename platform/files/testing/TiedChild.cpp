#include "platform/files/testing/TiedChild.h"

#include <QProcess>

#ifdef __linux__
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace files::testing {

void endWithParent(QProcess& process) {
#ifdef __linux__
    const pid_t parent = getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls. The parent may have died
    // before the signal was asked for; the child then has a new parent and leaves at once.
    process.setChildProcessModifier([parent] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    });
#else
    (void)process;
#endif
}

}  // namespace files::testing
