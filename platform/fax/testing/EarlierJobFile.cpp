/*
 * Test helpers that lay down the files an earlier fax job would have left. Each file gets an
 * hour-old modification time. plantEarlierJob writes two outcome files and, only when asked, a
 * counter file into one folder.
 */
#include "platform/fax/testing/EarlierJobFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace fax::testing {

bool writeEarlierJobFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Flushed before the stamp: a write at the close would stamp it again.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush() &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

QString plantEarlierJob(const QString& folder, const std::optional<QByteArray>& counter) {
    const QDir dir(folder);
    if (!writeEarlierJobFile(dir.filePath(u"fax-1.done"_s), {}) ||
        !writeEarlierJobFile(dir.filePath(u"fax-2.failed"_s), "31\n"))
        return {};
    const QString path = dir.filePath(u".lumaro-fax-counter"_s);
    if (!counter) return path;
    QFile f(path);
    // The counter file keeps the current time as its stamp. An empty result means one of the
    // writes failed.
    return f.open(QIODevice::WriteOnly) && f.write(*counter) == counter->size() ? path : QString();
}

}  // namespace fax::testing
