#include "platform/grid/FlexGrid.h"

#include "platform/forms/Twips.h"
#include "platform/grid/CellModel.h"
#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridHeader.h"
#include "platform/grid/RowDrag.h"
#include "platform/grid/SourceModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace grid {

namespace {

constexpr int kCellPadding = 2;  // pixels above and below a cell's line

// Where each column stands, whether it is hidden and how wide it is.
struct Layout {
    QList<int> order;  // logical index at each position
    QList<bool> hidden;  // by logical index
    QList<int> widths;   // by logical index, pixels
};

// Marks column sizing done by the grid itself, which is no user resize.
class Quiet {
public:
    explicit Quiet(int& counter) : counter_(counter) { ++counter_; }
    ~Quiet() { --counter_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int& counter_;
};

}  // namespace

struct FlexGrid::Impl {
    explicit Impl(FlexGrid* grid) : q(grid), drag(grid) {}

    FlexGrid* q;
    std::shared_ptr<Columns> columns = std::make_shared<Columns>();
    CellModel* cells = nullptr;
    SourceModel* bound = nullptr;
    GridModel* model = nullptr;  // the one the view shows
    GridDelegate* delegate = nullptr;
    int quiet = 0;
    RowDrag drag;
    // Context of the grid's own connections: they end with the Impl, before Qt takes the view apart.
    QObject life;

    QHeaderView* header() const { return q->horizontalHeader(); }
    bool unbound() const { return model == cells; }

    int logical(int position) const {
        return position >= 0 && position < header()->count() ? header()->logicalIndex(position) : -1;
    }
    int position(int logical) const { return header()->visualIndex(logical); }
    bool hasRow(int row) const { return row >= 0 && row < model->rowCount(); }

    Column* column(int position) {
        const int l = logical(position);
        return l >= 0 && l < columns->size() ? &(*columns)[l] : nullptr;
    }

    int widthOf(int l) const {
        if (!header()->isSectionHidden(l)) return header()->sectionSize(l);
        const int kept = l < columns->size() ? columns->at(l).lastWidth : -1;
        return kept > 0 ? kept : header()->defaultSectionSize();
    }

    Layout saveLayout() const {
        Layout layout;
        const int n = header()->count();
        for (int p = 0; p < n; ++p) layout.order.append(header()->logicalIndex(p));
        for (int l = 0; l < n; ++l) {
            layout.hidden.append(header()->isSectionHidden(l));
            layout.widths.append(widthOf(l));
        }
        return layout;
    }

    void restoreLayout(const Layout& layout) {
        const Quiet guard(quiet);
        const int n = header()->count();
        if (layout.order.size() != n) return;
        for (int p = 0; p < n; ++p) {
            const int from = header()->visualIndex(layout.order.at(p));
            if (from != p) header()->moveSection(from, p);
        }
        for (int l = 0; l < n; ++l) {
            header()->resizeSection(l, layout.widths.at(l));  // a hidden section keeps it for later
            header()->setSectionHidden(l, layout.hidden.at(l));
        }
    }

    GridHeader* captions() const { return static_cast<GridHeader*>(header()); }

    // A width a window gives never cuts its column's caption: the text wins. 0 still puts the column away,
    // and a grid without a header has no caption to show.
    int showingCaption(int l, int pixels) const {
        if (pixels <= 0 || header()->isHidden()) return pixels;
        return std::max(pixels, captions()->captionWidth(l));
    }

    // Once captions change, every column shown narrower than its caption widens to it.
    void fitCaptions() {
        const Quiet guard(quiet);
        for (int l = 0; l < header()->count(); ++l) {
            if (header()->isSectionHidden(l)) continue;
            const int size = header()->sectionSize(l);
            const int wanted = showingCaption(l, size);
            if (wanted != size) header()->resizeSection(l, wanted);
        }
    }

    // As a new model shows its columns: in created order, none hidden, default widths.
    void defaultLayout() {
        const Quiet guard(quiet);
        for (int l = 0; l < header()->count(); ++l) {
            if (header()->visualIndex(l) != l) header()->moveSection(header()->visualIndex(l), l);
            header()->setSectionHidden(l, false);
            header()->resizeSection(l, header()->defaultSectionSize());
        }
        fitCaptions();
    }

    void show(GridModel* m) {
        if (model == m) return;
        const Quiet guard(quiet);
        QItemSelectionModel* old = q->selectionModel();
        q->setModel(m);
        delete old;  // the view makes a new one and leaves the old to us
        model = m;
        QObject::connect(q->selectionModel(), &QItemSelectionModel::selectionChanged, &life, [this] {
            if (q->selChange) q->selChange();
        });
    }

    // Rows one line of the cell font high (or a tick box, if taller), whatever the font's size.
    void fitRowHeight() {
        const int line = std::max(q->fontMetrics().height(), q->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, q));
        const int height = line + 2 * kCellPadding + (q->showGrid() ? 1 : 0);
        q->verticalHeader()->setMinimumSectionSize(height);
        q->verticalHeader()->setDefaultSectionSize(height);
    }

    // A reset empties the selection without Qt's selectionChanged: the handler hears of it all the same.
    void selectionReset(bool hadSelection) {
        if (hadSelection && !q->selectionModel()->hasSelection() && q->selChange) q->selChange();
    }

    // Binds to a source (or to none: the unbound kind), keeping the columns when their count stays.
    void bind(DataSource* source) {
        const bool hadSelection = q->selectionModel()->hasSelection();
        const int count = source ? std::max(0, source->columnCount()) : 0;
        const bool keep = count == model->columnCount();
        const Layout layout = saveLayout();
        const Quiet guard(quiet);
        if (!keep) *columns = Columns(count);
        bound->setSource(source);
        cells->clear();
        show(source ? static_cast<GridModel*>(bound) : cells);
        if (keep)
            restoreLayout(layout);
        else
            defaultLayout();  // Qt keeps the old sections' layout across a reset
        selectionReset(hadSelection);
    }
};

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), d(std::make_unique<Impl>(this)) {
    setHorizontalHeader(new GridHeader(this));
    d->cells = new CellModel(this, d->columns);
    d->bound = new SourceModel(this, d->columns);
    d->delegate = new GridDelegate(this);
    setItemDelegate(d->delegate);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setSortingEnabled(false);
    verticalHeader()->hide();
    // One line a row: a long text is cut with "…", never wrapped into a second line that shows half.
    setWordWrap(false);
    d->fitRowHeight();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(0);  // windows narrow columns to nothing to put them away

    connect(horizontalHeader(), &QHeaderView::sectionClicked, &d->life, [this](int logical) {
        bool cancel = false;  // the handler sorts, or not; the grid has nothing to undo either way
        if (beforeSort) beforeSort(d->position(logical), &cancel);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, &d->life, [this](int logical, int, int size) {
        if (size > 0 && logical < d->columns->size()) (*d->columns)[logical].lastWidth = size;
        if (d->quiet == 0 && afterUserResize) afterUserResize(d->position(logical));
    });
    connect(this, &QAbstractItemView::clicked, &d->life, [this](const QModelIndex& index) {
        if (click) click(index.row(), d->position(index.column()));
    });
    connect(this, &QAbstractItemView::doubleClicked, &d->life, [this](const QModelIndex& index) {
        if (dblClick) dblClick(index.row(), d->position(index.column()));
    });
    for (GridModel* m : {static_cast<GridModel*>(d->cells), static_cast<GridModel*>(d->bound)}) {
        connect(m, &GridModel::checkStored, &d->life, [this](int r, int logical) {
            if (cellChanged) cellChanged(r, d->position(logical));
        });
    }
    connect(d->bound, &SourceModel::sourceFailed, &d->life, [this](const QString& reason) {
        if (sourceError) sourceError(reason);
    });
    d->show(d->cells);
}

FlexGrid::~FlexGrid() { d->delegate->detach(); }

void FlexGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) d->fitRowHeight();
}

// --- Binding

void FlexGrid::setDataSource(DataSource* source) { d->bind(source); }

void FlexGrid::resetColumns() {
    DataSource* source = dataSource();
    d->bind(nullptr);  // no columns: the next binding lays them out afresh
    d->bind(source);
}

DataSource* FlexGrid::dataSource() const { return d->unbound() ? nullptr : d->bound->source(); }

void FlexGrid::refresh() {
    DataSource* source = dataSource();
    if (!source) return;
    source->refresh();
    reloadRows();
}

void FlexGrid::reloadRows() {
    DataSource* source = dataSource();
    if (!source) return;
    const Layout layout = d->saveLayout();
    const bool hadSelection = selectionModel()->hasSelection();
    const Quiet guard(d->quiet);
    const int count = std::max(0, source->columnCount());
    const bool keep = count == d->model->columnCount();
    if (!keep) *d->columns = Columns(count);
    d->bound->reload();
    if (keep)
        d->restoreLayout(layout);
    else
        d->defaultLayout();
    d->selectionReset(hadSelection);
}

void FlexGrid::removeRows(const QList<int>& rows) {
    if (!dataSource()) return;
    // The source's count must agree: a removal reads nothing else of it.
    if (sourceRows() != d->bound->rowCount() - rows.size() || !d->bound->dropRows(rows)) reloadRows();
    // The view lays its rows out now rather than from a timer after the next paint, which then drew the grid
    // a second time.
    executeDelayedItemsLayout();
}

// The source's row count, or -1 when it cannot say.
int FlexGrid::sourceRows() const {
    try {
        if (DataSource* source = dataSource()) return std::max(0, source->rowCount());
    } catch (...) {
        // read again by the caller's reload, where a failure is reported as any other
    }
    return -1;
}

void FlexGrid::rowMoved(int from, int to) {
    if (!dataSource()) return;
    const int count = rows();
    if (sourceRows() != count || from < 0 || from >= count || to < 0 || to >= count) {
        reloadRows();
        return;
    }
    // The rows between the two places move by one toward the row's old place.
    const int shift = from < to ? -1 : 1;
    const int low = std::min(from, to), high = std::max(from, to);
    const int firstShifted = from < to ? from + 1 : to, lastShifted = from < to ? to : from - 1;
    const auto place = [&](int r) { return r == from ? to : r < low || r > high ? r : r + shift; };
    // Range by range, not row by row: a selection may hold every row.
    QItemSelection moved;
    const auto add = [&](const QItemSelectionRange& range, int top, int bottom, int by) {
        if (top > bottom) return;
        moved.append(QItemSelectionRange(model()->index(top + by, range.left()), model()->index(bottom + by, range.right())));
    };
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        add(range, range.top(), std::min(range.bottom(), low - 1), 0);
        add(range, std::max(range.top(), firstShifted), std::min(range.bottom(), lastShifted), shift);
        if (range.top() <= from && from <= range.bottom()) add(range, from, from, to - from);
        add(range, std::max(range.top(), high + 1), range.bottom(), 0);
    }
    const QModelIndex current = currentIndex();
    // Making the moved row current would scroll the view to it.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    if (current.isValid())
        selectionModel()->setCurrentIndex(model()->index(place(current.row()), current.column()), QItemSelectionModel::NoUpdate);
    selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(scrolls);
    d->bound->rowsChanged(low, high);
}

void FlexGrid::rowInserted(int row) {
    if (!dataSource()) return;
    if (sourceRows() != rows() + 1 || !d->bound->addRow(row)) {
        reloadRows();
        return;
    }
    executeDelayedItemsLayout();  // as removeRows: laid out now, drawn once
}

bool FlexGrid::sourceFailed(QString* reason) const {
    if (d->unbound() || !d->bound->failed()) return false;
    if (reason) *reason = d->bound->failure();
    return true;
}

// --- Size

int FlexGrid::rows() const { return d->model->rowCount(); }

void FlexGrid::setRows(int n) {
    if (d->unbound()) d->cells->setRowCount(std::max(0, n));
}

int FlexGrid::cols() const { return d->model->columnCount(); }

void FlexGrid::setCols(int n) {
    if (!d->unbound()) return;
    const Quiet guard(d->quiet);
    n = std::max(0, n);
    const int count = cols();
    if (n > count) d->cells->appendColumns(n - count);
    // The columns the user sees last go, wherever they were created.
    for (int p = count - 1; p >= n; --p) d->cells->removeColumn(d->logical(p));
}

void FlexGrid::setHeaders(const QStringList& captions) {
    const int n = std::min(cols(), static_cast<int>(captions.size()));
    for (int p = 0; p < n; ++p) {
        if (Column* c = d->column(p)) {
            c->caption = captions.at(p);
            c->hasCaption = true;
        }
    }
    d->model->captionsChanged();
    d->fitCaptions();
}

// --- Cells

QString FlexGrid::textMatrix(int row, int col) const { return d->model->text(row, d->logical(col)); }

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
    if (d->unbound()) d->cells->setText(row, d->logical(col), text);
}

QString FlexGrid::headerText(int col) const {
    const int l = d->logical(col);
    return l < 0 ? QString() : d->model->headerData(l, Qt::Horizontal, Qt::DisplayRole).toString();
}

void FlexGrid::setHeaderText(int col, const QString& text) {
    Column* c = d->column(col);
    if (!c) return;
    c->caption = text;
    c->hasCaption = true;
    d->model->captionsChanged();
    d->fitCaptions();
}


void FlexGrid::setCheckColumn(int col, bool on) {
    Column* c = d->column(col);
    if (!c) return;
    c->check = on;
    d->model->columnChanged(d->logical(col));
}

bool FlexGrid::isCheckColumn(int col) const {
    const Column* c = d->column(col);
    return c && c->check;
}

bool FlexGrid::isChecked(int row, int col) const { return d->model->isChecked(row, d->logical(col)); }

void FlexGrid::setChecked(int row, int col, bool on) {
    const int l = d->logical(col);
    if (l >= 0 && d->hasRow(row)) d->model->setChecked(row, l, on);
}

void FlexGrid::setCellCheckable(int row, int col, bool on) {
    if (d->unbound()) d->cells->setCheckable(row, d->logical(col), on);
}

void FlexGrid::setCellForeColor(int row, int col, const QColor& color) {
    if (d->unbound()) d->cells->setForeColor(row, d->logical(col), color);
}

QColor FlexGrid::cellForeColor(int row, int col) const {
    return d->unbound() ? d->cells->foreColor(row, d->logical(col)) : QColor();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color) {
    if (d->unbound()) d->cells->setBackColor(row, d->logical(col), color);
}

QColor FlexGrid::cellBackColor(int row, int col) const {
    return d->unbound() ? d->cells->backColor(row, d->logical(col)) : QColor();
}

void FlexGrid::setCellBold(int row, int col, bool bold) {
    if (d->unbound()) d->cells->setBold(row, d->logical(col), bold);
}

bool FlexGrid::cellBold(int row, int col) const { return d->unbound() && d->cells->bold(row, d->logical(col)); }

void FlexGrid::setCellAlignment(int row, int col, Qt::Alignment alignment) {
    if (d->unbound()) d->cells->setAlignment(row, d->logical(col), alignment);
}

Qt::Alignment FlexGrid::cellAlignment(int row, int col) const {
    return d->unbound() ? d->cells->alignment(row, d->logical(col)) : Qt::Alignment();
}

void FlexGrid::setCellPicture(int row, int col, const QIcon& picture) {
    if (d->unbound()) d->cells->setPicture(row, d->logical(col), picture);
}

void FlexGrid::addItem(const QString& tabSeparated, int index) {
    if (!d->unbound()) return;
    const QStringList texts = tabSeparated.split(u'\t');
    QStringList byLogical(cols());
    for (int p = 0; p < cols() && p < texts.size(); ++p) byLogical[d->logical(p)] = texts.at(p);
    d->cells->insertRow(index < 0 || index > rows() ? rows() : index, byLogical);
}

void FlexGrid::removeItem(int row) {
    if (d->unbound()) d->cells->removeRow(row);
}

void FlexGrid::moveRow(int from, int to) {
    if (d->unbound()) d->cells->moveRow(from, to);
}

// --- Columns

QString FlexGrid::colKey(int col) const {
    const int l = d->logical(col);
    return l >= 0 && l < d->columns->size() ? d->columns->at(l).key : QString();
}

void FlexGrid::setColKey(int col, const QString& key) {
    if (Column* c = d->column(col)) c->key = key;
}

int FlexGrid::colIndex(const QString& key) const {
    if (key.isEmpty()) return -1;  // every column starts with no key
    for (int p = 0; p < cols(); ++p)
        if (colKey(p) == key) return p;
    return -1;
}

bool FlexGrid::colHidden(int col) const {
    const int l = d->logical(col);
    return l >= 0 && isColumnHidden(l);
}

void FlexGrid::setColHidden(int col, bool hidden) {
    const int l = d->logical(col);
    if (l < 0) return;
    const Quiet guard(d->quiet);
    setColumnHidden(l, hidden);
}

void FlexGrid::setColPosition(int col, int to) {
    if (d->logical(col) < 0 || d->logical(to) < 0 || col == to) return;
    const Quiet guard(d->quiet);
    horizontalHeader()->moveSection(col, to);
}

int FlexGrid::colWidth(int col) const {
    const int l = d->logical(col);
    if (l < 0) return 0;
    return static_cast<int>(std::lround(forms::pixelsToTwips(d->widthOf(l))));
}

void FlexGrid::setColWidth(int col, int twips) {
    const int l = d->logical(col);
    if (l < 0) return;
    const int pixels =
        d->showingCaption(l, twips < 0 ? horizontalHeader()->defaultSectionSize() : forms::twipsToPixels(twips));
    const Quiet guard(d->quiet);
    horizontalHeader()->resizeSection(l, pixels);
    if (l < d->columns->size() && pixels > 0) (*d->columns)[l].lastWidth = pixels;  // no signal while hidden
}

void FlexGrid::setColWidthShowingCaption(int col, int twips) {
    setColWidth(col, std::max(twips, fittingColWidth(col, 0)));
}

int FlexGrid::fittingColWidth(int col, int sampleRows, int maxTwips) const {
    const int l = d->logical(col);
    if (l < 0) return 0;
    // The margins a cell's text keeps on either side, as the item delegate draws it.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    int pixels = std::max(horizontalHeader()->sectionSizeHint(l), d->captions()->captionWidth(l));
    if (l < d->columns->size() && d->columns->at(l).check) {
        pixels = std::max(pixels, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 2 * margin);
    } else {
        const QFontMetrics metrics(font());
        const auto fit = [&](const QString& text) {
            pixels = std::max(pixels, metrics.horizontalAdvance(text) + margin + 2 * kCellPadding);
        };
        const int rowCount = std::min(rows(), sampleRows);
        for (int r = 0; r < rowCount; ++r) fit(d->model->index(r, l).data().toString());
        // Any label of a code list may be picked into a cell.
        if (l < d->columns->size())
            for (const ComboItem& item : d->columns->at(l).combo) fit(item.label);
    }
    return std::min(static_cast<int>(std::ceil(forms::pixelsToTwips(pixels))), maxTwips);
}

void FlexGrid::setColComboList(int col, const QString& list) {
    Column* c = d->column(col);
    if (!c) return;
    c->combo = Column::parseCombo(list);
    d->model->columnChanged(d->logical(col));
}

void FlexGrid::setColMaxLength(int col, int characters) {
    if (Column* c = d->column(col)) c->maxLength = characters;
}

void FlexGrid::setColEditable(int col, bool editable) {
    if (Column* c = d->column(col)) c->editable = editable;
}

// --- Selection

void FlexGrid::setMultiRowSelection(bool several) {
    setSelectionMode(several ? ExtendedSelection : SingleSelection);
    if (!several && selectedRows().size() > 1) selectRow(row());
}

QList<int> FlexGrid::selectedRows() const {
    // Merged as ranges (they overlap, one per column or per drag), not row by row: a selection of ten
    // thousand rows is asked for several times by one command.
    std::vector<std::pair<int, int>> ranges;
    if (const QItemSelectionModel* selection = selectionModel())
        for (const QItemSelectionRange& range : selection->selection()) ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    QList<int> rows;
    for (const auto& [top, bottom] : ranges)
        for (int r = rows.isEmpty() ? top : std::max(top, rows.last() + 1); r <= bottom; ++r) rows << r;
    return rows;
}

int FlexGrid::row() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

namespace {

// The column a row selection makes current: the current one, else the first the user sees.
int currentColumn(const QTableView* view) {
    if (view->currentIndex().isValid()) return view->currentIndex().column();
    const QHeaderView* header = view->horizontalHeader();
    for (int p = 0; p < header->count(); ++p)
        if (!header->isSectionHidden(header->logicalIndex(p))) return header->logicalIndex(p);
    return 0;
}

}  // namespace

void FlexGrid::selectRow(int r) {
    if (!d->hasRow(r)) {
        if (r < 0) {
            selectionModel()->clearSelection();
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
        return;
    }
    const QModelIndex index = d->model->index(r, currentColumn(this));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void FlexGrid::setCurrentCell(int r, int col) {
    const int l = d->logical(col);
    if (!d->hasRow(r) || l < 0) return;
    const QModelIndex index = d->model->index(r, l);
    setCurrentIndex(index);
    scrollTo(index);
}

void FlexGrid::selectRange(int row1, int /*col1*/, int row2, int /*col2*/) {
    if (!d->hasRow(row1) || !d->hasRow(row2) || cols() == 0) return;
    const QModelIndex current = d->model->index(row1, currentColumn(this));
    const QItemSelection rows(d->model->index(std::min(row1, row2), 0),
                              d->model->index(std::max(row1, row2), cols() - 1));
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(current);
}

void FlexGrid::keyPressEvent(QKeyEvent* event) {
    // Pasting into a cell not being edited opens its editor as F2 does and pastes there.
    if (event->matches(QKeySequence::Paste) && state() != EditingState && currentIndex().isValid() &&
        edit(currentIndex(), EditKeyPressed, event)) {
        if (QWidget* editor = editWindow()) {
            QKeyEvent paste(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, &paste);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// --- Row dragging

void FlexGrid::setRowDragging(bool on) {
    d->drag.enabled = on;
    if (!on) d->drag.end();
}

bool FlexGrid::rowDragging() const { return d->drag.enabled; }

void FlexGrid::mousePressEvent(QMouseEvent* event) {
    d->drag.end();
    const int r = d->unbound() ? d->drag.rowToDrag(event) : -1;
    if (r < 0) {
        QTableView::mousePressEvent(event);
        return;
    }
    // A press on a row of a selection of several may drag them all: the view sees it only if no drag comes.
    if (selectionModel()->isRowSelected(r) && selectedRows().size() > 1) {
        d->drag.start(r, event->position().toPoint(), event);
        return;
    }
    QTableView::mousePressEvent(event);
    d->drag.start(r, event->position().toPoint(), nullptr);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!d->drag.pressed()) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {  // the release went elsewhere
        d->drag.end();
        setState(NoState);
        QTableView::mouseMoveEvent(event);
        return;
    }
    d->drag.move(event->position().toPoint());  // never a drag-selection: the rows stay as selected
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (!d->drag.pressed()) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    if (!d->drag.dragging()) {  // a click after all
        if (QMouseEvent* held = d->drag.heldPress()) QTableView::mousePressEvent(held);
        d->drag.end();
        QTableView::mouseReleaseEvent(event);
        return;
    }
    const int from = d->drag.row();
    const int gap = d->drag.gapAt(event->position().toPoint());
    d->drag.end();
    setState(NoState);
    const int to = gap > from ? gap - 1 : gap;  // the row's own place counts no more once it is taken out
    if (to == from || !d->hasRow(from) || !d->hasRow(to)) return;
    bool cancel = false;
    if (beforeMoveRow) beforeMoveRow(from, to, &cancel);
    if (cancel || !d->hasRow(from) || !d->hasRow(to)) return;
    moveRow(from, to);
    selectRow(to);
    if (afterMoveRow) afterMoveRow(from, to);
}

// --- The open editor

QWidget* FlexGrid::editWindow() const { return d->delegate->editor(); }

int FlexGrid::editSelStart() const {
    const auto* edit = qobject_cast<const QLineEdit*>(editWindow());
    return edit ? edit->cursorPosition() : 0;
}

QString FlexGrid::editText() const {
    if (const auto* edit = qobject_cast<const QLineEdit*>(editWindow())) return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(editWindow())) return box->currentText();
    return QString();
}

bool FlexGrid::finishEdit() {
    const QPointer<QWidget> editor = editWindow();
    if (!editor) return true;
    d->delegate->takeRefusal();
    commitData(editor);
    const bool refused = d->delegate->takeRefusal();
    // A refusal's message takes the focus, which may have closed the editor already.
    if (editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
    return !refused;
}

void FlexGrid::setRedraw(bool on) { setUpdatesEnabled(on); }

}  // namespace grid
