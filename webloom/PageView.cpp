/*
 * Shows the page as rich text. loadResource answers picture names that start with the media prefix
 * or with "{{" with a drawn, labelled box and leaves other names to QTextEdit. keyPressEvent takes
 * plain Tab and Shift+Tab inside a table and hands them to moveToCell, which walks the cells in
 * reading order; all other keys go to QTextEdit.
 */
#include "webloom/PageView.h"

#include "webloom/PageHtml.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QImage placeholder(const QString& caption, bool media) {
    const QFont font(u"VL Gothic"_s, 9);
    const QString text = (media ? u"▶ "_s : u"▣ "_s) + caption;
    const QFontMetrics metrics(font);
    // The box is the text's width plus 8 pixels on each side and its height plus 6 above and
    // below; multimedia is blue with ▶, pictures green with ▣.
    QImage image(metrics.horizontalAdvance(text) + 16, metrics.height() + 12, QImage::Format_RGB32);
    image.fill(media ? QColor(230, 240, 255) : QColor(240, 250, 230));
    QPainter p(&image);
    p.setPen(QColor(90, 90, 90));
    // Shrinking the rect by one keeps the frame's right and bottom edges inside the image.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

}  // namespace

PageView::PageView(QWidget* parent) : QTextEdit(parent) { setObjectName(u"pageView"_s); }

QVariant PageView::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        // Decoded, so a name handed over percent-encoded still matches the prefix and the braces.
        const QString text = QUrl::fromPercentEncoding(name.toString().toUtf8());
        if (text.startsWith(pagehtml::kMediaPrefix))
            return placeholder(text.mid(pagehtml::kMediaPrefix.size()), true);
        if (text.startsWith(u"{{"_s)) return placeholder(text, false);
    }
    return QTextEdit::loadResource(type, name);
}

void PageView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift stays allowed, since Shift+Tab goes back; Tab with Ctrl, Alt or Meta falls through.
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool backTab =
        event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier));
    if (plain && (event->key() == Qt::Key_Tab || backTab) && moveToCell(!backTab)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// False outside a table, where Tab types a tab as before.
bool PageView::moveToCell(bool forward) {
    QTextTable* table = textCursor().currentTable();
    if (!table) return false;
    const QTextTableCell cell = table->cellAt(textCursor());
    if (!cell.isValid()) return false;
    // Cells in reading order; a merged cell counts once, where it starts.
    int row = cell.row();
    // Going forward starts from the last column the cell covers. In a 2x2 table whose first row is
    // one merged cell, forward from (0,0) starts at column 1, steps to 2 and wraps to row 1,
    // column 0.
    int column = forward ? cell.column() + cell.columnSpan() - 1 : cell.column();
    QTextTableCell target;
    do {
        column += forward ? 1 : -1;
        if (column >= table->columns()) {
            column = 0;
            ++row;
        } else if (column < 0) {
            column = table->columns() - 1;
            --row;
        }
        if (row < 0) return true;  // from the first cell nowhere: the caret stays
        if (row >= table->rows()) table->appendRows(1);  // from the last cell into a new row
        target = table->cellAt(row, column);
    } while (target.row() != row || target.column() != column);
    setTextCursor(target.firstCursorPosition());
    return true;
}
