#include "platform/print/LocalTextDocument.h"

#include "platform/db/OpenFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <QVariant>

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
    // An image gets a blank one: given nothing, the document would load the file by its name itself.
    if (db::isOpenHere(path)) {
        if (type != ImageResource) return {};
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();  // images are decoded and style sheets read as UTF-8 by Qt
}

}  // namespace print
