#include "platform/db/LogMark.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::detail {
namespace {

constexpr char kMagic[] = "LMLOGMK1";
// Written in place at one size, a record is one write of less than a disk sector; its own hash tells a
// torn one.
constexpr qsizetype kBodySize = 120;
constexpr qsizetype kCheckSize = 8;

QByteArray check(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).left(kCheckSize);
}

}  // namespace

QString logMarkPath(const QString& databasePath) {
    // Beside the file itself, as the engine puts its log, however the file is named (a link).
    const QString real = QFileInfo(databasePath).canonicalFilePath();
    return (real.isEmpty() ? databasePath : real) + QStringLiteral("-logmark");
}

QByteArray pageHash(const QByteArray& page) { return QCryptographicHash::hash(page, QCryptographicHash::Sha256); }

std::optional<LogMark> readLogMark(const QString& databasePath) {
    QFile file(logMarkPath(databasePath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kBodySize + kCheckSize);
    if (bytes.size() != kBodySize + kCheckSize) return std::nullopt;
    const QByteArray body = bytes.left(kBodySize);
    if (bytes.mid(kBodySize) != check(body) || !body.startsWith(kMagic)) return std::nullopt;
    QDataStream in(body.mid(sizeof kMagic - 1));
    LogMark m;
    quint32 kind = 0;
    quint8 hasSalts = 0;
    in >> kind >> m.device >> m.inode >> m.size >> m.modifiedNs >> m.page >> m.pageSize >> hasSalts >> m.salt1 >>
        m.salt2;
    m.pageHash.resize(32);
    in.readRawData(m.pageHash.data(), 32);
    if (in.status() != QDataStream::Ok) return std::nullopt;
    if (kind != quint32(LogMark::Kind::FileAsOpened) && kind != quint32(LogMark::Kind::FoldedPage)) return std::nullopt;
    m.kind = LogMark::Kind(kind);
    m.hasSalts = hasSalts != 0;
    return m;
}

void writeLogMark(const QString& databasePath, const LogMark& m, bool durable) {
    QByteArray body(kMagic, sizeof kMagic - 1);
    {
        QDataStream out(&body, QIODevice::Append);
        out << quint32(m.kind) << m.device << m.inode << m.size << m.modifiedNs << m.page << m.pageSize
            << quint8(m.hasSalts ? 1 : 0) << m.salt1 << m.salt2;
        QByteArray hash = m.pageHash.left(32);
        hash.resize(32, '\0');
        out.writeRawData(hash.constData(), 32);
    }
    body.resize(kBodySize, '\0');
    const QByteArray record = body + check(body);
    // Kept as best it can be: a record that did not get written only makes a left log be tried more
    // strictly, never applied where it does not belong.
    const int fd = ::open(QFile::encodeName(logMarkPath(databasePath)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::pwrite(fd, record.constData(), size_t(record.size()), 0) == record.size() && durable) ::fdatasync(fd);
    ::close(fd);
}

void removeLogMark(const QString& databasePath) { QFile::remove(logMarkPath(databasePath)); }

std::optional<LogMark> fileAsItIs(const QString& databasePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(databasePath).constData(), &st) != 0) return std::nullopt;
    LogMark m;
    m.device = quint64(st.st_dev);
    m.inode = quint64(st.st_ino);
    m.size = qint64(st.st_size);
    m.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return m;
}

bool sameFile(const LogMark& a, const LogMark& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

}  // namespace db::detail
