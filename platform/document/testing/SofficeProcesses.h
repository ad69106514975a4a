#pragma once
// The soffice processes a process started, for tests that kill them or check they are gone.

#include <QList>

#include <sys/types.h>
#include <unistd.h>

namespace office::testing {

// The soffice.bin processes whose parent is `parent`.
QList<pid_t> sofficeChildren(pid_t parent = ::getpid());

}  // namespace office::testing
