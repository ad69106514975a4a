#include "lm_mailview/LocalBrowser.h"

#include "platform/db/OpenFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

LocalBrowser::LocalBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() && name.path().startsWith(u'/') ? QUrl::fromLocalFile(name.path()) : name;
    if (!url.isLocalFile()) return {};
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile()) return {};
    // A file the process holds (an open book) is not read: closing it again would drop the engine's locks.
    // An image gets a blank one: given nothing, the document would load the file by its name itself.
    if (db::isOpenHere(info.filePath())) {
        if (type != QTextDocument::ImageResource) return {};
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    loaded_ << QUrl::fromLocalFile(info.absoluteFilePath());
    return QTextBrowser::loadResource(type, loaded_.last());
}
