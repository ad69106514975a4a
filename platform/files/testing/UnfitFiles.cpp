/*
 * The FIFO is made by trap_, which is declared after fifo and so gets the built path. A link to it
 * follows, then an empty file truncated up to largeBytes. made_ needs all of them.
 */
#include "platform/files/testing/UnfitFiles.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace files::testing {

UnfitFiles::UnfitFiles(const QString& folder, qint64 largeBytes)
    : fifo(QDir(folder).filePath(QStringLiteral("名簿.fifo"))),
      linkToFifo(QDir(folder).filePath(QStringLiteral("link.fifo"))),
      large(QDir(folder).filePath(QStringLiteral("large.txt"))),
      trap_(fifo) {
    QFile f(large);
    made_ = trap_.made() && QFile::link(fifo, linkToFifo) && f.open(QIODevice::WriteOnly) &&
            ::truncate(QFile::encodeName(large).constData(), largeBytes) == 0;
}

}  // namespace files::testing
