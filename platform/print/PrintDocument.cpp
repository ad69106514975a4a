/*
 * Records drawing as operations on pages in twips and replays them onto any painter. Text is laid
 * out with layText when it is added and stored as positioned lines, so paintPage only draws them.
 * Tables are laid out row by row and split over pages, repeating the header. Drawing goes to the
 * last page unless an overlay page is chosen, and drawing with no page starts one. Headers and
 * footers are stored per page as text and painted with the page number when the page is painted.
 */
#include "platform/print/PrintDocument.h"

#include "platform/print/PrintFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace print {

QList<TableColumn> parseTableFormat(const QString& format) {
    QList<TableColumn> columns;
    if (format.isEmpty()) return columns;
    // A non-empty format gives one column per "|"-separated part, so "<+900|" gives two columns,
    // the second of width 0.
    for (const QString& part : format.split(u'|')) {
        TableColumn column;
        QString digits;
        for (const QChar c : part) {
            if (c == u'<') column.align = Qt::AlignLeft;
            else if (c == u'^') column.align = Qt::AlignHCenter;
            else if (c == u'>') column.align = Qt::AlignRight;
            else if (c.isDigit() || c == u'.') digits += c;
        }
        column.width = digits.toDouble();
        columns.append(column);
    }
    return columns;
}

PrintDocument::PrintDocument() : fontName_(u"ＭＳ Ｐゴシック"_s) {}

PrintDocument::~PrintDocument() = default;

void PrintDocument::setPageSetup(const PageSetup& setup) { setup_ = setup; }

PageSetup PrintDocument::pageSetup() const { return setup_; }

double PrintDocument::pageWidth() const { return pageSizeTwips(setup_).width(); }

double PrintDocument::pageHeight() const { return pageSizeTwips(setup_).height(); }

void PrintDocument::setFontName(const QString& name) { fontName_ = name; }

QString PrintDocument::fontName() const { return fontName_; }

void PrintDocument::setFontSize(double points) {
    if (points > 0) fontSize_ = points;
}

double PrintDocument::fontSize() const { return fontSize_; }

void PrintDocument::setFontBold(bool bold) { fontBold_ = bold; }

bool PrintDocument::fontBold() const { return fontBold_; }

QFont PrintDocument::font() const { return twipsFont(fontName_, fontSize_, fontBold_); }

void PrintDocument::clear() {
    pages_.clear();
    overlay_ = -1;
    currentX = marginLeft;
    currentY = marginTop;
}

void PrintDocument::startDoc() {
    clear();
    newPage();
}

void PrintDocument::newPage() {
    overlay_ = -1;
    // The page copies the header and footer as they are now; later changes reach only pages
    // started after.
    pages_.push_back(Page{{}, header, footer});
    currentX = marginLeft;
    currentY = marginTop;
}

void PrintDocument::endDoc() { overlay_ = -1; }

int PrintDocument::pageCount() const { return static_cast<int>(pages_.size()); }

PrintDocument::Page& PrintDocument::drawingPage() {
    // pages_ shrinks only in clear, which also ends the overlay, so a stored overlay index stays
    // within the pages.
    if (overlay_ >= 0) return pages_[static_cast<size_t>(overlay_)];
    if (pages_.empty()) newPage();
    return pages_.back();
}

void PrintDocument::startOverlay(int page) {
    if (page >= 1 && page <= pageCount()) overlay_ = page - 1;
}

void PrintDocument::endOverlay() { overlay_ = -1; }

void PrintDocument::addText(const QRectF& box, const QFont& font, const QList<TextLine>& lines) {
    if (lines.isEmpty()) return;
    drawingPage().ops.emplace_back(TextOp{box, font, textColor, lines});
}

double PrintDocument::textBox(const QString& text, double x, double y, double width, double height, bool wrap,
                              bool calcOnly) {
    const QFont f = font();
    const LaidText laid = layText(text, f, width, wrap, Qt::AlignLeft);
    textHeight_ = laid.height;
    if (!calcOnly) addText(QRectF(x, y, width, std::max(0.0, height)), f, laid.lines);
    return textHeight_;
}

double PrintDocument::textHeight() const { return textHeight_; }

double PrintDocument::textWidth(const QString& text) const { return lineWidth(text, font()); }

void PrintDocument::printText(const QString& text) {
    // Room from the current x to the right margin, or 0 when x is already past it.
    const double width = std::max(0.0, pageWidth() - marginRight - currentX);
    textBox(text, currentX, currentY, width, 0, true, false);
    currentY += textHeight_;
    currentX = marginLeft;
}

PrintDocument::Row PrintDocument::layRow(const QList<TableColumn>& columns, const QStringList& cells,
                                         const QFont& font) const {
    Row row;
    // A row is at least one line of the font high, even with every cell empty.
    double tallest = QFontMetricsF(font).height();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const double inner = std::max(0.0, columns[i].width - 2 * tableLook.padding);
        // Missing cells are laid out as empty text; cells beyond the columns are dropped.
        row.cells.append(layText(i < cells.size() ? cells[i] : QString(), font, inner, true, columns[i].align));
        tallest = std::max(tallest, row.cells.back().height);
    }
    row.height = tallest + 2 * tableLook.padding;
    return row;
}

void PrintDocument::addRow(const QList<TableColumn>& columns, const Row& row, const QFont& font, double y,
                           bool shaded) {
    Page& page = drawingPage();
    double width = 0;
    for (const TableColumn& c : columns) width += c.width;
    const QRectF whole(marginLeft, y, width, row.height);
    // The shading comes first so the lines and text added after it are drawn over it; an invalid
    // pen colour means no outline.
    if (shaded) page.ops.emplace_back(RectOp{whole, QColor(), brushColor});
    double x = marginLeft;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QRectF cell(x, y, columns[i].width, row.height);
        if (tableLook.cellLines) page.ops.emplace_back(RectOp{cell, penColor, QColor()});
        addText(cell.adjusted(tableLook.padding, tableLook.padding, -tableLook.padding, -tableLook.padding), font,
                row.cells[i].lines);
        x += columns[i].width;
    }
    if (!tableLook.cellLines) page.ops.emplace_back(RectOp{whole, penColor, QColor()});
}

void PrintDocument::addTable(const QList<TableColumn>& columns, const QStringList& headerRow,
                             const QList<QStringList>& body) {
    if (columns.isEmpty()) return;
    if (pages_.empty()) newPage();
    const QFont f = font();
    const double bottom = pageHeight() - marginBottom;
    const bool hasHeader = !headerRow.isEmpty();
    const Row heading = hasHeader ? layRow(columns, headerRow, f) : Row();
    double y = currentY;
    const auto placeHeader = [&] {
        addRow(columns, heading, f, y, tableLook.shadeHeader);
        y += heading.height;
    };
    // A row that does not fit below what the page holds goes to the next page; one taller than a whole
    // page is drawn from the top and runs over the bottom margin.
    const auto makeRoom = [&](double height) {
        // A y at or above the top margin means the page is already fresh, so breaking would only
        // leave it empty.
        if (y + height <= bottom || y <= marginTop) return false;
        newPage();
        y = marginTop;
        return true;
    };
    QList<Row> rows;
    rows.reserve(body.size());
    for (const QStringList& cells : body) rows.append(layRow(columns, cells, f));
    if (hasHeader) {
        // The header needs room for itself and the first body row, so it is not left alone at the
        // foot of a page.
        makeRoom(heading.height + (rows.isEmpty() ? 0 : rows.front().height));
        placeHeader();
    }
    for (const Row& row : rows) {
        if (makeRoom(row.height) && hasHeader) placeHeader();
        addRow(columns, row, f, y, false);
        y += row.height;
    }
    currentY = y;
    currentX = marginLeft;
}

void PrintDocument::drawRectangle(double x1, double y1, double x2, double y2, double cornerWidth, double cornerHeight) {
    // normalized accepts the corners in either order; the corner sizes are halved into radii.
    const QRectF rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    drawingPage().ops.emplace_back(RectOp{rect, penColor, brushColor, cornerWidth / 2, cornerHeight / 2});
}

void PrintDocument::setText(const QString& text) {
    startDoc();
    const QFont f = font();
    const double width = std::max(0.0, pageWidth() - marginLeft - marginRight);
    const double bottom = pageHeight() - marginBottom;
    const LaidText laid = layText(text, f, width, true, Qt::AlignLeft);
    const QFontMetricsF metrics(f);
    // Lines go onto pages one by one; each page's lines are kept relative to its top margin.
    double pageTop = 0;  // where the current page starts in the laid-out text
    QList<TextLine> lines;
    const auto flush = [&] {
        addText(QRectF(marginLeft, marginTop, width, 0), f, lines);
        lines.clear();
    };
    for (TextLine line : laid.lines) {
        const double lineTop = line.baseline - metrics.ascent();
        if (marginTop + lineTop - pageTop + metrics.lineSpacing() > bottom && !lines.isEmpty()) {
            flush();
            newPage();
            pageTop = lineTop;
        }
        // Baselines become relative to this page's first line, as each page's box starts at the
        // top margin.
        line.baseline -= pageTop;
        lines.append(line);
    }
    flush();
    // The position ends below the last line on the last page.
    currentY = marginTop + laid.height - pageTop;
    endDoc();
}

void PrintDocument::paintMargin(QPainter& painter, const QString& text, int pageNumber, double top,
                                double height) const {
    if (text.isEmpty()) return;
    const QStringList parts = text.split(u'|');
    const double left = marginLeft;
    const double width = pageWidth() - marginLeft - marginRight;
    // At most three parts are used: left-aligned, centred and right-aligned between the margins.
    for (qsizetype p = 0; p < parts.size() && p < 3; ++p) {
        QString part = parts[p];
        // The number goes in before the marks are parsed, so a "%d" inside a bold mark prints
        // bold.
        part.replace(u"%d"_s, QString::number(pageNumber));
        const QList<TextRun> runs = markedRuns(part);
        double total = 0;
        for (const TextRun& run : runs) total += lineWidth(run.text, twipsFont(fontName_, fontSize_, run.bold));
        // With a width of 9360 and a part 1000 twips wide, the centre part starts 4180 twips right
        // of the left margin.
        double x = p == 0 ? left : p == 1 ? left + (width - total) / 2 : left + width - total;
        for (const TextRun& run : runs) {
            const QFont f = twipsFont(fontName_, fontSize_, run.bold);
            const QFontMetricsF metrics(f);
            painter.setFont(f);
            // Each run is centred vertically in the band by its own font's height.
            painter.drawText(QPointF(x, top + (height - metrics.height()) / 2 + metrics.ascent()), run.text);
            x += metrics.horizontalAdvance(run.text);
        }
    }
}

void PrintDocument::paintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= pageCount()) return;
    const Page& page = pages_[static_cast<size_t>(index)];
    painter.save();
    for (const Op& op : page.ops) {
        if (const auto* r = std::get_if<RectOp>(&op)) {
            // A pen width of 0 is cosmetic, one device pixel wide at every scale.
            painter.setPen(r->pen.isValid() ? QPen(r->pen, 0) : QPen(Qt::NoPen));
            painter.setBrush(r->brush.isValid() ? QBrush(r->brush) : QBrush(Qt::NoBrush));
            if (r->rx > 0 || r->ry > 0) painter.drawRoundedRect(r->rect, r->rx, r->ry);
            else painter.drawRect(r->rect);
        } else if (const auto* t = std::get_if<TextOp>(&op)) {
            painter.save();
            // save and restore keep each box's clip, font and pen from reaching later operations.
            if (t->box.height() > 0) painter.setClipRect(t->box);
            painter.setFont(t->font);
            painter.setPen(t->color);
            for (const TextLine& line : t->lines)
                painter.drawText(QPointF(t->box.x() + line.x, t->box.y() + line.baseline), line.text);
            painter.restore();
        }
    }
    // Header and footer use the colour and font settings current at painting, not those in force
    // when the page was made.
    painter.setPen(textColor);
    paintMargin(painter, page.header, index + 1, 0, marginTop);
    paintMargin(painter, page.footer, index + 1, pageHeight() - marginBottom, marginBottom);
    painter.restore();
}

}  // namespace print
