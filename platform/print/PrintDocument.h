#pragma once

#include "platform/print/PageSetup.h"
#include "platform/print/PageSource.h"
#include "platform/print/PageText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

// A printed document as the program builds it: pages of drawing operations in twips (1/1440 inch),
// laid out once, then shown, printed or written to PDF any number of times. Text is broken into lines
// when it is added, so every output draws the same lines.
namespace print {

// One column of a table: its alignment and width in twips.
struct TableColumn {
    Qt::Alignment align = Qt::AlignLeft;
    double width = 0;
};

// A column format as the program writes it: one part per column, joined by "|", each made of marks ('<' left,
// '^' centre, '>' right; '+' and other marks are accepted and change nothing) and a width in twips,
// e.g. "^+1200|<+3000". A part without a width gets 0.
QList<TableColumn> parseTableFormat(const QString& format);

// How a table looks: lines between every cell or only around it, and the header row shaded with
// the brush colour.
struct TableLook {
    bool cellLines = true;
    bool shadeHeader = true;
    double padding = 40;  // twips between a cell's lines and its text
};

class PrintDocument : public PageSource {
public:
    PrintDocument();
    ~PrintDocument() override;

    // --- Page set-up: takes effect for the whole document.
    void setPageSetup(const PageSetup& setup);
    PageSetup pageSetup() const override;
    double pageWidth() const;   // twips, turned for landscape
    double pageHeight() const;
    double marginLeft = 1440, marginRight = 1440, marginTop = 1440, marginBottom = 1440;

    // --- Drawing settings, used by what is added after them.
    void setFontName(const QString& name);
    QString fontName() const;
    void setFontSize(double points);
    double fontSize() const;
    void setFontBold(bool bold);
    bool fontBold() const;
    QColor penColor = Qt::black;      // lines
    QColor brushColor = Qt::white;    // fills
    QColor textColor = Qt::black;
    TableLook tableLook;

    // Header and footer: "left|centre|right"; "%d" stands for the page number; "{\b text}" is bold.
    // Each page takes the texts set when it starts.
    QString header;
    QString footer;

    // --- The document.
    void clear();     // no pages
    void startDoc();  // clears, then starts page 1 with the position at the top-left margin
    void newPage();
    void endDoc();
    int pageCount() const override;
    void paintPage(QPainter& painter, int index) const override;

    // The current position (twips): where the next table or printed text goes.
    double currentX = 1440;
    double currentY = 1440;

    // Text in a box at (x, y) of the given width; a height above 0 clips it. Wrapped at the width when
    // wrap is set. Draws nothing when calcOnly. Returns the height the text takes (also textHeight()).
    double textBox(const QString& text, double x, double y, double width, double height, bool wrap = true,
                   bool calcOnly = false);
    double textHeight() const;
    double textWidth(const QString& text) const;  // as one line

    // Text at the current position, wrapped at the right margin; the position moves below it, to the
    // left margin.
    void printText(const QString& text);

    // A table from the current position down, starting new pages as it fills them (the header row is
    // repeated at the top of each). Cell texts are taken whole: a "|" in one is only text.
    void addTable(const QList<TableColumn>& columns, const QStringList& headerRow, const QList<QStringList>& body);

    // A rectangle in the pen colour filled with the brush colour; corners rounded by the given radii.
    void drawRectangle(double x1, double y1, double x2, double y2, double cornerWidth = 0, double cornerHeight = 0);

    // Drawing goes onto page (from 1), over what it holds, until endOverlay.
    void startOverlay(int page);
    void endOverlay();

    // The whole document made of a plain text in the current font, flowed over pages within the margins.
    void setText(const QString& text);

private:
    struct TextOp {
        QRectF box;  // a height of 0: not clipped
        QFont font;
        QColor color;
        QList<TextLine> lines;
    };
    struct RectOp {
        QRectF rect;
        QColor pen;
        QColor brush;  // invalid: not filled
        double rx = 0, ry = 0;
    };
    using Op = std::variant<TextOp, RectOp>;
    struct Page {
        std::vector<Op> ops;
        QString header, footer;
    };

    QFont font() const;
    Page& drawingPage();
    void addText(const QRectF& box, const QFont& font, const QList<TextLine>& lines);
    // A table row's cells laid out once, and the height they take.
    struct Row {
        QList<LaidText> cells;
        double height = 0;
    };
    Row layRow(const QList<TableColumn>& columns, const QStringList& cells, const QFont& font) const;
    void addRow(const QList<TableColumn>& columns, const Row& row, const QFont& font, double y, bool shaded);
    void paintMargin(QPainter& painter, const QString& text, int pageNumber, double top, double height) const;

    PageSetup setup_;
    QString fontName_;
    double fontSize_ = 9;
    bool fontBold_ = false;
    double textHeight_ = 0;
    std::vector<Page> pages_;
    int overlay_ = -1;  // index of the page drawn over, -1 for none
};

}  // namespace print
