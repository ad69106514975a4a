#include "lm_mailview/LocalBrowser.h"

#include <QFile>
#include <QFileInfo>

LocalBrowser::LocalBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant LocalBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() && name.path().startsWith(u'/') ? QUrl::fromLocalFile(name.path()) : name;
    if (!url.isLocalFile()) return {};
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile()) return {};
    loaded_ << QUrl::fromLocalFile(info.absoluteFilePath());
    return QTextBrowser::loadResource(type, loaded_.last());
}
