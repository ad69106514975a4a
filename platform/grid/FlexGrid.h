#pragma once

#include "platform/grid/DataSource.h"

#include <QColor>
#include <QList>
#include <QTableView>

#include <functional>
#include <limits>
#include <memory>

// The grid control the windows use, in two kinds:
// - unbound: the grid holds its cells (text, tick boxes) and the window fills it row by row;
// - bound: the grid shows a DataSource's rows, fetching only what is drawn.
// Rows and columns are addressed by their position as the user sees them; row 0 is the first data row
// (the header is not a row here). Columns carry a key, a hidden flag and a width in twips.
namespace grid {

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // --- Binding (bound kind). The grid does not own the source; nullptr unbinds and empties the grid.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    // Re-reads the source's rows (after its query changed) keeping the column layout. When the source's
    // refresh throws, the exception goes to the caller and the grid keeps its rows and layout.
    void refresh();
    // Takes the source's rows again without running its query: the source changed them itself.
    void reloadRows();
    // The source took these rows (ascending) out itself: the grid drops them, keeping the other rows, their
    // selection, the current row (or its neighbour, when it went) and the columns as they were. Rows the
    // grid does not hold (a source read again meanwhile), a count that does not agree, or rows in more than
    // two runs reload every row instead (reloadRows), which costs less there.
    void removeRows(const QList<int>& rows);
    // The source moved one of its rows itself, from `from` to `to` (its place among the others), the rows
    // between moving up or down by one: they are drawn again, the selection and the current row follow
    // their rows, and the view keeps its scroll place (it does not follow the moved row). The source added
    // a row at `row` itself: the rows below move down, keeping their selection, and the view its scroll
    // place. A place the grid does not hold or a count that does not agree reloads every row instead.
    void rowMoved(int from, int to);
    void rowInserted(int row);
    // Whether the source failed to give or store a value since it was bound or refreshed (the grid then
    // shows those cells empty); *reason gets the first failure's text.
    bool sourceFailed(QString* reason = nullptr) const;

    // --- Size (unbound kind; for a bound grid rows() is the source's row count).
    int rows() const;
    void setRows(int n);
    int cols() const;
    void setCols(int n);
    void setHeaders(const QStringList& captions);  // one per column, in position order

    // --- Cells. Text of a cell as shown ("" for Null; "True"/"False" never shown for tick boxes).
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);  // unbound kind
    QString headerText(int col) const;
    void setHeaderText(int col, const QString& text);
    // Tick boxes: a column of tick boxes (bound: the source gives bools), or single cells (unbound).
    void setCheckColumn(int col, bool on);
    bool isCheckColumn(int col) const;
    bool isChecked(int row, int col) const;
    void setChecked(int row, int col, bool on);  // bound: stores through the source
    void setCellCheckable(int row, int col, bool on);  // unbound kind
    // Text colour of a cell (unbound kind); an invalid colour is the default.
    void setCellForeColor(int row, int col, const QColor& color);
    QColor cellForeColor(int row, int col) const;
    // Background colour, bold text and alignment of a cell (unbound kind); invalid colour, false and 0 are
    // the defaults. A picture shown at the right edge of a cell (a null icon: none).
    void setCellBackColor(int row, int col, const QColor& color);
    QColor cellBackColor(int row, int col) const;
    void setCellBold(int row, int col, bool bold);
    bool cellBold(int row, int col) const;
    void setCellAlignment(int row, int col, Qt::Alignment alignment);
    Qt::Alignment cellAlignment(int row, int col) const;
    void setCellPicture(int row, int col, const QIcon& picture);

    // Appends a row from tab-separated texts, or inserts it before index; removes a row; moves a row.
    void addItem(const QString& tabSeparated, int index = -1);
    void removeItem(int row);
    void moveRow(int from, int to);

    // --- Columns by position. The key is found case-sensitively; colIndex gives -1 for an unknown key.
    QString colKey(int col) const;
    void setColKey(int col, const QString& key);
    int colIndex(const QString& key) const;
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    // Moves the column now at position col to position to (the others shift).
    void setColPosition(int col, int to);
    int colWidth(int col) const;  // twips
    void setColWidth(int col, int twips);
    // The width (twips) that shows the column's caption, the texts of its first sampleRows rows (as shown:
    // labels of code lists) and every label of its code list whole, or its tick box for a tick column, in
    // the grid's fonts; at most maxTwips.
    int fittingColWidth(int col, int sampleRows = 50, int maxTwips = std::numeric_limits<int>::max()) const;
    // setColWidth, or wider where the column's caption or a label of its code list needs more to show whole.
    void setColWidthShowingCaption(int col, int twips);
    // Drops the columns' captions, order, widths and hidden state: they start again from the data source.
    void resetColumns();
    // Code/label lists: the cell stores the code and shows the label; list "#1;部分一致|#2;先頭一致".
    void setColComboList(int col, const QString& list);
    void setColEditable(int col, bool editable);
    // The column's editor takes at most that many characters (forms::limitLength); 0: no limit.
    void setColMaxLength(int col, int characters);

    // --- Selection: whole rows, one or several.
    void setMultiRowSelection(bool several);
    QList<int> selectedRows() const;  // in ascending order
    int row() const;                   // the current row, -1 for none
    void selectRow(int row);           // as a click on it: current and the only selection
    void setCurrentCell(int row, int col);  // as a click on the cell: where typing goes
    void selectRange(int row1, int col1, int row2, int col2);

    // --- Row dragging (unbound kind; off by default). A left press without Shift or Ctrl on a row,
    // moved past the drag distance, drags it; a line between the rows shows where it will go. A press on
    // a row of a multi-row selection keeps the selection (a click without a drag then selects that row
    // alone), so the handler can move the selected rows with it. On release beforeMoveRow hears the row
    // and the position it would take (as moveRow's `to`); unless cancelled the grid moves it, selects it
    // and calls afterMoveRow. A drop that leaves the row where it is calls neither.
    void setRowDragging(bool on);
    bool rowDragging() const;

    // The in-cell editor while a cell is edited: the widget, its caret position and its text.
    QWidget* editWindow() const;  // nullptr when no cell is being edited
    int editSelStart() const;
    QString editText() const;
    // Stores the open editor's text (as Enter does) and closes it; nothing when no cell is being edited.
    // False when validateEdit refused the text (the cell keeps its value); a window saves from the grid
    // only after this, as a shortcut or default button takes no focus from the editor.
    bool finishEdit();

    // Redraw off while many cells change.
    void setRedraw(bool on);

    // --- Events, as handlers (one each). Bool pointers let a handler refuse.
    std::function<void(int col)> afterUserResize;         // the user resized a column
    std::function<void(int col, bool* cancel)> beforeSort;  // header click; the grid itself never sorts
    std::function<void()> selChange;
    std::function<void(int row, int col)> click;
    std::function<void(int row, int col)> dblClick;
    std::function<void(int row, int col, bool* cancel)> beforeEdit;
    std::function<void(int row, int col, const QString& text, bool* cancel)> validateEdit;
    std::function<void(int row, int col)> afterEdit;
    std::function<void(int row, int col)> startEdit;   // the editor has opened
    std::function<void()> changeEdit;                   // the editor's text changed
    std::function<void(int row, int col, int key, bool* drop)> keyDownEdit;  // a key in the editor
    std::function<void(int row, int col)> cellChanged;  // a cell's value changed (tick boxes too)
    std::function<void(int row, int position, bool* cancel)> beforeMoveRow;  // a dragged row is dropped
    std::function<void(int row, int position)> afterMoveRow;
    // The bound source failed: once per binding or refresh, from the event loop, never inside a paint.
    std::function<void(const QString& reason)> sourceError;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int sourceRows() const;
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace grid
