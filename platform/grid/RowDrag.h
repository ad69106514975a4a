#pragma once

#include <QPoint>

#include <memory>

class QFrame;
class QMouseEvent;
class QTableView;

namespace grid {

// One row drag of a grid: the press it started from, whether it has become a drag, and the line that
// shows between which rows it would drop. The grid feeds it its mouse events.
class RowDrag {
public:
    explicit RowDrag(QTableView* view);
    ~RowDrag();
    RowDrag(const RowDrag&) = delete;
    RowDrag& operator=(const RowDrag&) = delete;

    bool enabled = false;

    // The row a press may drag: a left press without Shift or Ctrl on a row, else -1.
    int rowToDrag(const QMouseEvent* event) const;
    // A press on row that the view has seen (held == nullptr) or that waits until it is known to be no
    // drag (a copy is kept for the view).
    void start(int row, QPoint at, const QMouseEvent* held);
    bool pressed() const { return row_ >= 0; }
    bool dragging() const { return dragging_; }
    int row() const { return row_; }
    // The press the view has not seen yet, or nullptr.
    QMouseEvent* heldPress() const { return held_.get(); }
    // The mouse moved with the button down: past the drag distance the drag starts, the view scrolls
    // when the mouse is above or below it, and the line follows. False while it is still a press.
    bool move(QPoint at);
    // Where a drop at `at` puts the dragged row: before the row of this index (the row count: at the end).
    int gapAt(QPoint at) const;
    // Forgets the press and takes the line away.
    void end();

private:
    void showLine(int gap);

    QTableView* view_;
    QFrame* line_;
    int row_ = -1;
    QPoint start_;
    bool dragging_ = false;
    std::unique_ptr<QMouseEvent> held_;
};

}  // namespace grid
