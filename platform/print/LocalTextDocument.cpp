#include "platform/print/LocalTextDocument.h"

#include "platform/db/OpenFiles.h"
#include "platform/files/RegularFile.h"

#include <QDir>
#include <QImage>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace print {

void LocalTextDocument::setBaseFolder(const QString& folder) { baseFolder_ = folder; }

QVariant LocalTextDocument::loadResource(int type, const QUrl& name) {
    QString path;
    if (!name.host().isEmpty()) return {};
    if (name.isLocalFile()) {
        path = name.toLocalFile();
    } else if (name.scheme().isEmpty()) {
        const QString written = name.path(QUrl::FullyDecoded);
        if (QDir::isAbsolutePath(written))
            path = written;
        else if (!baseFolder_.isEmpty() && !written.isEmpty())
            path = QDir(baseFolder_).filePath(written);
    }
    if (path.isEmpty()) return {};
    // A file the process holds (an open book) is not read: closing it again would drop the engine's locks.
    // Nor is what is no regular file (a FIFO would hold the run) or a file beyond the bound.
    std::optional<QByteArray> bytes;
    files::OpenFault fault = files::OpenFault::None;
    if (!db::isOpenHere(path)) bytes = files::readWholeRegularFile(path, kMaxResourceBytes, files::Links::Follow, &fault);
    if (bytes) return *bytes;  // images are decoded and style sheets read as UTF-8 by Qt
    if (type != ImageResource || fault == files::OpenFault::Missing) return {};
    // An image gets a blank one: given nothing, the document would load the file by its name itself.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

}  // namespace print
