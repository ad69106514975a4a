#include "webloom/PageView.h"

#include "webloom/PageHtml.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QImage placeholder(const QString& caption, bool media) {
    const QFont font(u"VL Gothic"_s, 9);
    const QString text = (media ? u"▶ "_s : u"▣ "_s) + caption;
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 16, metrics.height() + 12, QImage::Format_RGB32);
    image.fill(media ? QColor(230, 240, 255) : QColor(240, 250, 230));
    QPainter p(&image);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

}  // namespace

PageView::PageView(QWidget* parent) : QTextEdit(parent) { setObjectName(u"pageView"_s); }

QVariant PageView::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        const QString text = QUrl::fromPercentEncoding(name.toString().toUtf8());
        if (text.startsWith(pagehtml::kMediaPrefix))
            return placeholder(text.mid(pagehtml::kMediaPrefix.size()), true);
        if (text.startsWith(u"{{"_s)) return placeholder(text, false);
    }
    return QTextEdit::loadResource(type, name);
}
