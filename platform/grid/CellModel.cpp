/*
 * Holds the cells of a grid that has no data source, as a flat Qt table model. Cells live in slots
 * of columns_count_ cells each, and rows_ maps each visible row to its slot, so row inserts,
 * removals and moves shift only that mapping. A cell's looks are kept once in the styles_ table,
 * and the cell stores only an index into it. Each setter checks the position with contains,
 * changes the cell and emits dataChanged for the roles it touched. Removed rows leave emptied
 * slots that later rows reuse, until keepSlotsTight compacts the storage; any change to the column
 * count always compacts.
 */
#include "platform/grid/CellModel.h"

#include <QFont>

#include <algorithm>

namespace grid {

// A valid parent means a child of some cell, and this flat table has none, so it gets no rows.
int CellModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int CellModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_count_; }

// Every public accessor calls this first, because at() indexes cells_ with no bounds check.
bool CellModel::contains(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < columns_count_;
}

// Either the column is a check column (its Column entry may be missing, hence the null test) or
// the cell itself was made checkable.
bool CellModel::checkable(int row, int column) const {
    const Column* c = GridModel::column(column);
    return (c && c->check) || cell(row, column).checkable;
}

// Style 0 holds invalid colours, no bold, alignment 0 and a null icon, so an untouched cell
// returns an empty QVariant for every look role and the view uses its own defaults.
QVariant CellModel::data(const QModelIndex& index, int role) const {
    if (!contains(index.row(), index.column())) return QVariant();
    const Cell& cell = this->cell(index.row(), index.column());
    const Style& look = styles_[cell.style];
    switch (role) {
    case Qt::DisplayRole:
        // Display text goes through the column's shown() when the column has an entry, while
        // EditRole below always gives the raw stored text.
        if (const Column* c = column(index.column())) return c->shown(cell.text);
        return cell.text;
    case Qt::EditRole:
        return cell.text;
    case Qt::ForegroundRole:
        return look.fore.isValid() ? QVariant(look.fore) : QVariant();
    case Qt::BackgroundRole:
        return look.back.isValid() ? QVariant(look.back) : QVariant();
    case Qt::FontRole: {
        if (!look.bold) return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return look.alignment ? QVariant(static_cast<int>(look.alignment)) : QVariant();
    case Qt::DecorationRole:
        return look.picture.isNull() ? QVariant() : QVariant(look.picture);
    case Qt::CheckStateRole:
        if (!checkable(index.row(), index.column())) return QVariant();
        return static_cast<int>(cell.checked ? Qt::Checked : Qt::Unchecked);
    default:
        return QVariant();
    }
}

// A tick stores true only for Qt::Checked, so PartiallyChecked is stored as unticked; checkStored
// lets the grid report the user's change.
bool CellModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!contains(index.row(), index.column())) return false;
    Cell& cell = this->cell(index.row(), index.column());
    if (role == Qt::EditRole) {
        cell.text = value.toString();
        Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    if (role == Qt::CheckStateRole) {
        cell.checked = value.toInt() == Qt::Checked;
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        Q_EMIT checkStored(index.row(), index.column());
        return true;
    }
    return false;
}

// Icons are compared by cacheKey, and qHash in the header hashes the same fields, which keeps
// hashing consistent with equality.
bool CellModel::Style::operator==(const Style& o) const {
    return fore == o.fore && back == o.back &&
           bold == o.bold && alignment == o.alignment && picture.cacheKey() == o.picture.cacheKey();
}

// The same looks get the same index; the table only grows until clear().
quint32 CellModel::styleIndex(const Style& style) {
    // The default style is entered lazily at index 0. For example, when a cell set to red is set
    // back to an invalid colour, its look equals Style() again and the cell returns to index 0
    // instead of getting a new entry.
    if (style_index_.isEmpty()) style_index_.insert(styles_.front(), 0);
    const auto found = style_index_.constFind(style);
    if (found != style_index_.constEnd()) return *found;
    const auto index = quint32(styles_.size());
    styles_.push_back(style);
    style_index_.insert(style, index);
    return index;
}

// The hash is left empty and styleIndex re-seeds it on its next call.
void CellModel::resetStyles() {
    styles_.assign(1, Style());
    style_index_.clear();
}

// The current look is copied, changed and interned. The old entry stays in styles_ even when no
// cell uses it any more.
template <typename Change>
void CellModel::restyle(int row, int column, Change change) {
    Style look = style(row, column);
    change(look);
    cell(row, column).style = styleIndex(look);
}

void CellModel::setForeColor(int row, int column, const QColor& color) {
    if (!contains(row, column)) return;
    restyle(row, column, [&](Style& s) { s.fore = color; });
    changed(row, column, Qt::ForegroundRole);
}

QColor CellModel::foreColor(int row, int column) const {
    return contains(row, column) ? style(row, column).fore : QColor();
}

// Emits a change for one cell and one role only.
void CellModel::changed(int row, int column, int role) {
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {role});
}

void CellModel::setBackColor(int row, int column, const QColor& color) {
    if (!contains(row, column)) return;
    restyle(row, column, [&](Style& s) { s.back = color; });
    changed(row, column, Qt::BackgroundRole);
}

QColor CellModel::backColor(int row, int column) const {
    return contains(row, column) ? style(row, column).back : QColor();
}

void CellModel::setBold(int row, int column, bool bold) {
    if (!contains(row, column)) return;
    restyle(row, column, [&](Style& s) { s.bold = bold; });
    changed(row, column, Qt::FontRole);
}

bool CellModel::bold(int row, int column) const { return contains(row, column) && style(row, column).bold; }

void CellModel::setAlignment(int row, int column, Qt::Alignment alignment) {
    if (!contains(row, column)) return;
    restyle(row, column, [&](Style& s) { s.alignment = alignment; });
    changed(row, column, Qt::TextAlignmentRole);
}

Qt::Alignment CellModel::alignment(int row, int column) const {
    return contains(row, column) ? style(row, column).alignment : Qt::Alignment();
}

void CellModel::setPicture(int row, int column, const QIcon& picture) {
    if (!contains(row, column)) return;
    restyle(row, column, [&](Style& s) { s.picture = picture; });
    changed(row, column, Qt::DecorationRole);
}

// A cell whose column has no Column entry is editable unless it is checkable.
Qt::ItemFlags CellModel::flags(const QModelIndex& index) const {
    if (!contains(index.row(), index.column())) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Column* c = column(index.column());
    // A tick box cell toggles; it never opens a text editor.
    if (checkable(index.row(), index.column()))
        f |= Qt::ItemIsUserCheckable;
    else if (!c || c->editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QString CellModel::text(int row, int column) const { return contains(row, column) ? cell(row, column).text : QString(); }

bool CellModel::isChecked(int row, int column) const { return contains(row, column) && cell(row, column).checked; }

// Emits the same roles as the edit path of setData but no checkStored, so a change made by code is
// not reported as a user change.
void CellModel::setText(int row, int column, const QString& text) {
    if (!contains(row, column)) return;
    cell(row, column).text = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void CellModel::setCheckable(int row, int column, bool on) {
    if (!contains(row, column)) return;
    cell(row, column).checkable = on;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

// A reused slot was already reset by freeSlot. Otherwise cells_ grows by one row of cells and the
// new slot's number is slots_.
quint32 CellModel::takeSlot() {
    if (!free_.empty()) {
        const quint32 slot = free_.back();
        free_.pop_back();
        return slot;
    }
    cells_.resize(cells_.size() + size_t(columns_count_));
    return slots_++;
}

// Resetting the cells means a reused slot starts empty, unticked and with style 0.
void CellModel::freeSlot(quint32 slot) {
    const auto first = cells_.begin() + std::ptrdiff_t(size_t(slot) * size_t(columns_count_));
    std::fill(first, first + columns_count_, Cell());
    free_.push_back(slot);
}

// Cells in row order, `columns` to a row, without the column `dropped` (-1: none) and without empty slots.
void CellModel::compact(int columns, int dropped) {
    // Each row's cells are copied into a fresh vector at the new width, skipping the dropped
    // column. When the width grows, the added cells at the end of each row stay default. For
    // example, with 3 columns and column 1 dropped, a row holding a,b,c becomes a,c. Afterwards
    // slot r holds row r, no slot is free, and slots_ equals the row count.
    const size_t before = size_t(columns_count_), after = size_t(columns);
    std::vector<Cell> cells(rows_.size() * after);
    for (size_t r = 0; r < rows_.size(); ++r) {
        auto from = cells_.begin() + std::ptrdiff_t(size_t(rows_[r]) * before);
        auto to = cells.begin() + std::ptrdiff_t(r * after);
        for (size_t c = 0; c < before; ++c)
            if (int(c) != dropped) *to++ = std::move(from[std::ptrdiff_t(c)]);
        rows_[r] = quint32(r);
    }
    cells_ = std::move(cells);
    std::vector<quint32>().swap(free_);
    slots_ = quint32(rows_.size());
    columns_count_ = columns;
}

// A negative count is treated as 0.
void CellModel::setRowCount(int n) {
    const int count = rowCount();
    n = std::max(n, 0);
    if (n > count) {
        beginInsertRows(QModelIndex(), count, n - 1);
        rows_.reserve(size_t(n));
        // Emptied slots first, then new ones in one step.
        while (rowCount() < n && !free_.empty()) rows_.push_back(takeSlot());
        // For example, with 5 rows, n = 10 and 2 free slots, the loop above reuses 2 slots, more =
        // 3, and cells_ grows once by 3 rows of cells.
        const size_t more = size_t(n) - rows_.size();
        cells_.resize(cells_.size() + more * size_t(columns_count_));
        for (size_t i = 0; i < more; ++i) rows_.push_back(slots_++);
        endInsertRows();
    } else if (n < count) {
        beginRemoveRows(QModelIndex(), n, count - 1);
        // Only the slots of the trailing rows are emptied; rows_ is then cut to n.
        for (int r = n; r < count; ++r) freeSlot(rows_[size_t(r)]);
        rows_.resize(size_t(n));
        endRemoveRows();
        keepSlotsTight();
    }
}

// Emptied slots are kept for the rows that follow, up to as many as the rows held (and a few), so that the
// cells take at most about twice what the rows need, and a removal costs no move of every cell.
void CellModel::keepSlotsTight() {
    // For example, 3000 rows cut to 1000 leave 2000 free slots, more than max(1000, 1024), so the
    // cells are compacted. With no rows left, any free slot triggers compaction, which empties
    // cells_.
    constexpr size_t kFewFree = 1024;
    if (free_.size() > std::max(rows_.size(), kFewFree) || (rows_.empty() && !free_.empty()))
        compact(columns_count_, -1);
}

// Changing the width of every slot forces a compaction. The shared Column list is grown so that
// each new logical column has an entry.
void CellModel::appendColumns(int count) {
    if (count <= 0) return;
    beginInsertColumns(QModelIndex(), columns_count_, columns_count_ + count - 1);
    compact(columns_count_ + count, -1);
    if (columns_->size() < columns_count_) columns_->resize(columns_count_);
    endInsertColumns();
}

void CellModel::removeColumn(int column) {
    if (column < 0 || column >= columns_count_) return;
    beginRemoveColumns(QModelIndex(), column, column);
    compact(columns_count_ - 1, column);
    // The column's entry is removed, so later logical columns shift down in the Column list just
    // as their cells did.
    if (column < columns_->size()) columns_->remove(column);
    endRemoveColumns();
}

void CellModel::insertRow(int row, const QStringList& texts) {
    // An out-of-range row is clamped, so any value past the end appends the row.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows(QModelIndex(), row, row);
    const quint32 slot = takeSlot();
    rows_.insert(rows_.begin() + row, slot);
    // Texts beyond the column count are ignored, and a short list leaves the remaining cells
    // empty. The texts are written before endInsertRows, so views first see the row already
    // filled.
    for (int c = 0; c < columns_count_ && c < texts.size(); ++c) cell(row, c).text = texts.at(c);
    endInsertRows();
}

void CellModel::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    freeSlot(rows_[size_t(row)]);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    // Compaction runs after the removal is announced; it moves storage but not any visible
    // content.
    keepSlotsTight();
}

void CellModel::moveRow(int from, int to) {
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    // Qt counts the destination before the move; ours is where the row ends up.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    const auto at = [&](int r) { return rows_.begin() + r; };
    // Only the slot numbers rotate. For example, moving from 1 to 3 rotates entries 1 through 3:
    // the old rows 2 and 3 become rows 1 and 2, and the old row 1 becomes row 3.
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
    endMoveRows();
}

void CellModel::clear() {
    beginResetModel();
    // Swapping with empty vectors releases their capacity as well as their contents. The whole
    // reset sits inside begin/endResetModel, so views drop every index they hold.
    std::vector<Cell>().swap(cells_);
    std::vector<quint32>().swap(rows_);
    std::vector<quint32>().swap(free_);
    slots_ = 0;
    columns_count_ = 0;
    resetStyles();
    endResetModel();
}

}  // namespace grid
