#include "lm_mailview/LocalBrowser.h"

#include "addressbook/NamedFile.h"

#include <QFileInfo>
#include <QImage>

#include <optional>

LocalBrowser::LocalBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() && name.path().startsWith(u'/') ? QUrl::fromLocalFile(name.path()) : name;
    if (!url.isLocalFile()) return {};
    const QFileInfo info(url.toLocalFile());
    // Read as the mail run reads a picture: a regular file within what a mail carries, never one the
    // process holds (an open book: closing it again would drop the engine's locks), never waited on.
    bool missing = false;
    const std::optional<QByteArray> bytes = namedfile::read(info.absoluteFilePath(), namedfile::kMailBytes, nullptr, &missing);
    if (bytes) {
        loaded_ << QUrl::fromLocalFile(info.absoluteFilePath());
        return *bytes;
    }
    if (missing || type != QTextDocument::ImageResource) return {};
    // An image gets a blank one: given nothing, the document would load the file by its name itself.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}
