/*
 * Drops the two file-access override capabilities from the calling thread's effective set for as
 * long as a ModesApply lives, using raw capget/capset and keeping the old sets to put back in the
 * destructor. writeUnreadable makes the write-only file those tests need.
 */
#include "platform/files/testing/FileModes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace files::testing {
namespace {

// Both capabilities are numbered below 32, so they sit in the first data word and only data[0] is
// masked.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2]) {
    // Pid 0 means the calling thread; version 3 uses two 32-bit data words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ModesApply::ModesApply() {
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data)) {
        problem_ = QStringLiteral("capget: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    // Nothing to lower: lowered_ stays false and the destructor restores nothing.
    if ((data[0].effective & kOverrides) == 0) return;
    data[0].effective &= ~kOverrides;
    if (!setCapabilities(data)) {
        problem_ = QStringLiteral("capset: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    lowered_ = true;
}

ModesApply::~ModesApply() {
    if (!lowered_) return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data)) return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    setCapabilities(data);
}

QString writeUnreadable(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return f.errorString();
    f.close();
    // WriteOwner alone gives mode 0200, set only after the bytes are written.
    if (!f.setPermissions(QFile::WriteOwner)) return f.errorString();
    return {};
}

}  // namespace files::testing
