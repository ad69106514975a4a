/*
 * Tracks one row drag in a table view. A press records the row and its point, and may keep a copy
 * of the press event for the view to see later. Moves past the platform drag distance turn it into
 * a drag. A thin frame in the viewport, in the view's highlight colour, marks the gap where the
 * row would drop. start calls end first, so a new press never inherits the state of an old one.
 */
#include "platform/grid/RowDrag.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace grid {

namespace {
constexpr int kLineHeight = 2;  // pixels
}

// The frame is a child of the viewport, so Qt deletes it with the view; that is why the destructor
// can be defaulted.
RowDrag::RowDrag(QTableView* view) : view_(view), line_(new QFrame(view->viewport())) {
    line_->setObjectName(u"dropIndicator"_s);
    line_->setAutoFillBackground(true);
    QPalette palette = line_->palette();
    palette.setColor(QPalette::Window, view->palette().color(QPalette::Highlight));
    line_->setPalette(palette);
    line_->hide();
}

RowDrag::~RowDrag() = default;

int RowDrag::rowToDrag(const QMouseEvent* event) const {
    if (!enabled || event->button() != Qt::LeftButton) return -1;
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return -1;
    const QModelIndex index = view_->indexAt(event->position().toPoint());
    return index.isValid() ? index.row() : -1;
}

void RowDrag::start(int row, QPoint at, const QMouseEvent* held) {
    end();
    row_ = row;
    start_ = at;
    if (held) held_.reset(static_cast<QMouseEvent*>(held->clone()));
}

bool RowDrag::move(QPoint at) {
    // Once dragging_ is set the distance is no longer checked, so moving back near the start point
    // keeps the drag going.
    if (!dragging_ && (at - start_).manhattanLength() < QApplication::startDragDistance()) return false;
    dragging_ = true;
    // Past the top or bottom edge the rows beyond come into view, one a move.
    if (at.y() < 0) view_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (at.y() >= view_->viewport()->height()) view_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    showLine(gapAt(at));
    return true;
}

int RowDrag::gapAt(QPoint at) const {
    const int rows = view_->model() ? view_->model()->rowCount() : 0;
    const int r = view_->rowAt(at.y());
    if (r < 0) {
        // Above the viewport the gap is the first row in view; max turns the -1 of an empty view
        // into 0.
        if (at.y() < 0) return std::max(0, view_->rowAt(0));
        return rows;  // below the last row
    }
    // Example: a row drawn at y 100 and 20 pixels high has its middle at 110, so y 105 gives gap r
    // and y 112 gives r + 1.
    return at.y() < view_->rowViewportPosition(r) + view_->rowHeight(r) / 2 ? r : r + 1;
}

void RowDrag::showLine(int gap) {
    const int rows = view_->model() ? view_->model()->rowCount() : 0;
    if (rows == 0) return;
    const int y = gap < rows ? view_->rowViewportPosition(gap)
                             : view_->rowViewportPosition(rows - 1) + view_->rowHeight(rows - 1);
    line_->setGeometry(0, y - kLineHeight / 2, view_->viewport()->width(), kLineHeight);
    line_->raise();
    line_->show();
}

void RowDrag::end() {
    row_ = -1;
    dragging_ = false;
    held_.reset();
    line_->hide();
}

}  // namespace grid
