#include "platform/db/FolderKind.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

namespace db {
namespace {

// statfs magic numbers of the network file systems Linux mounts itself.
constexpr unsigned long kNetworkMagics[] = {
    0x6969,      // NFS
    0x517B,      // SMB (old)
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x00C36400,  // Ceph
    0x01021997,  // 9p
    0x5346414F,  // AFS (OpenAFS)
    0x6B414653,  // AFS (kernel)
    0x73757245,  // Coda
    0x564C,      // NCP
    0x0BD00BD0,  // Lustre
    0x01161970,  // GFS2
    0x7461636F,  // OCFS2
};
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE file systems known to keep their files on this machine's own disks.
const QStringList& localFuseKinds() {
    static const QStringList kinds = {
        QStringLiteral("fuseblk"),        QStringLiteral("fuse.portal"),    QStringLiteral("fuse.fuse-overlayfs"),
        QStringLiteral("fuse.bindfs"),    QStringLiteral("fuse.encfs"),     QStringLiteral("fuse.gocryptfs"),
        QStringLiteral("fuse.mergerfs"),  QStringLiteral("fuse.lxcfs"),     QStringLiteral("fuse.squashfuse"),
        QStringLiteral("fuse.archivemount"),
    };
    return kinds;
}

// The mount table's escapes (\040 for a blank…) as the characters they stand for.
QByteArray unescaped(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

}  // namespace

QString fileSystemOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    // The last mount of the device wins: a later one covers an earlier one at the same place.
    QString kind;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 10 || fields[2] != device) continue;
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 1 >= fields.size()) continue;
        kind = QString::fromUtf8(unescaped(fields[dash + 1]));
    }
    return kind;
}

bool isNetworkFolder(const QString& folder) {
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
    const auto magic = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    for (unsigned long m : kNetworkMagics)
        if (magic == m) return true;
    if (magic != kFuseMagic) return false;
    const QString kind = fileSystemOf(folder);
    return !localFuseKinds().contains(kind);
}

}  // namespace db
