/*
 * Bind-mounts folder onto at by running mount, then remounts it read-only. The destructor unmounts
 * whenever the first mount succeeded, so a refused remount still sets problem and leaves the bind
 * in place until then.
 */
#include "platform/files/testing/ReadOnlyMount.h"

#include <QProcess>

#include <unistd.h>

namespace files::testing {

ReadOnlyMount::ReadOnlyMount(const QString& folder, const QString& at) : at_(at) {
    // Checked first so that a run without root gets a clear reason.
    if (::geteuid() != 0) {
        problem_ = QStringLiteral("a mount needs root");
        return;
    }
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, at}) != 0) {
        problem_ = QStringLiteral("this machine refuses a bind mount");
        return;
    }
    mounted_ = true;
    // A bind mount takes its own flags only when mounted again.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), at}) != 0)
        problem_ = QStringLiteral("this machine refuses a read-only bind mount");
}

ReadOnlyMount::~ReadOnlyMount() {
    if (mounted_) QProcess::execute(QStringLiteral("umount"), {at_});
}

}  // namespace files::testing
