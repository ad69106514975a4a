#pragma once

#include "platform/print/PageSource.h"

#include <QImage>
#include <QMarginsF>
#include <QString>

#include <memory>

namespace print {

class LocalTextDocument;

// An HTML text (or a plain text) laid out over pages as a browser prints a page: within margins, with
// nothing added (no page numbers), no scripts and nothing remote — images and style sheets come only
// from local files (see LocalTextDocument). Sizes come out as in a browser: 1pt = 1/72 inch,
// 1px = 1/96 inch, an image's pixel = 1/96 inch.
class HtmlPages : public PageSource {
public:
    // margins in twips.
    HtmlPages(const PageSetup& setup, const QMarginsF& margins);
    ~HtmlPages() override;

    // Relative image and style sheet paths are read from baseFolder. Text without a font of its own is in
    // the program font at 12 points (a browser's usual size).
    void setHtml(const QString& html, const QString& baseFolder = {});
    // Shown as written: line breaks and spaces kept, long lines wrapped. An empty text has no pages.
    void setPlainText(const QString& text, const QString& fontName, double pointSize);

    int pageCount() const override;
    PageSetup pageSetup() const override { return setup_; }
    void paintPage(QPainter& painter, int index) const override;

private:
    void prepare();

    PageSetup setup_;
    QMarginsF margins_;
    QImage layoutDevice_;  // gives the layout its resolution (96 dots an inch, as a browser's pixel)
    std::unique_ptr<LocalTextDocument> document_;
};

}  // namespace print
