#pragma once

class QProcess;

namespace files::testing {

// Ties a child process a test starts to the test program: on Linux it gets SIGKILL when the program
// ends, however it ends (a crash, kill -9), so a peer never stays listening behind a dead test. Set it
// before start(), and start from a thread that outlives the child (the signal follows the starting
// thread). Elsewhere it does nothing.
void endWithParent(QProcess& process);

}  // namespace files::testing
