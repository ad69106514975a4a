#include "platform/grid/CellModel.h"

#include <QFont>

#include <algorithm>

namespace grid {

int CellModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_count_; }

int CellModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_count_; }

bool CellModel::contains(int row, int column) const {
    return row >= 0 && row < rows_count_ && column >= 0 && column < columns_count_;
}

bool CellModel::checkable(int row, int column) const {
    const Column* c = GridModel::column(column);
    return (c && c->check) || cell(row, column).checkable;
}

QVariant CellModel::data(const QModelIndex& index, int role) const {
    if (!contains(index.row(), index.column())) return QVariant();
    const Cell& cell = this->cell(index.row(), index.column());
    const Style& look = styles_[cell.style];
    switch (role) {
    case Qt::DisplayRole:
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

bool CellModel::Style::operator==(const Style& o) const {
    return fore == o.fore && back == o.back &&
           bold == o.bold && alignment == o.alignment && picture.cacheKey() == o.picture.cacheKey();
}

// The same looks get the same index; the table only grows until clear().
quint32 CellModel::styleIndex(const Style& style) {
    if (style_index_.isEmpty()) style_index_.insert(styles_.front(), 0);
    const auto found = style_index_.constFind(style);
    if (found != style_index_.constEnd()) return *found;
    const auto index = quint32(styles_.size());
    styles_.push_back(style);
    style_index_.insert(style, index);
    return index;
}

void CellModel::resetStyles() {
    styles_.assign(1, Style());
    style_index_.clear();
}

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

void CellModel::setRowCount(int n) {
    const int count = rowCount();
    if (n > count) {
        beginInsertRows(QModelIndex(), count, n - 1);
        cells_.resize(size_t(n) * size_t(columns_count_));
        rows_count_ = n;
        endInsertRows();
    } else if (n < count) {
        beginRemoveRows(QModelIndex(), n, count - 1);
        cells_.resize(size_t(std::max(n, 0)) * size_t(columns_count_));
        cells_.shrink_to_fit();
        rows_count_ = std::max(n, 0);
        endRemoveRows();
    }
}

void CellModel::appendColumns(int count) {
    if (count <= 0) return;
    beginInsertColumns(QModelIndex(), columns_count_, columns_count_ + count - 1);
    const size_t before = size_t(columns_count_), after = before + size_t(count);
    std::vector<Cell> cells(size_t(rows_count_) * after);
    for (size_t r = 0; r < size_t(rows_count_); ++r)
        std::move(cells_.begin() + std::ptrdiff_t(r * before), cells_.begin() + std::ptrdiff_t((r + 1) * before),
                  cells.begin() + std::ptrdiff_t(r * after));
    cells_ = std::move(cells);
    columns_count_ += count;
    if (columns_->size() < columns_count_) columns_->resize(columns_count_);
    endInsertColumns();
}

void CellModel::removeColumn(int column) {
    if (column < 0 || column >= columns_count_) return;
    beginRemoveColumns(QModelIndex(), column, column);
    size_t kept = 0;
    for (size_t k = 0; k < cells_.size(); ++k)
        if (int(k % size_t(columns_count_)) != column) cells_[kept++] = std::move(cells_[k]);
    cells_.resize(kept);
    --columns_count_;
    if (column < columns_->size()) columns_->remove(column);
    endRemoveColumns();
}

void CellModel::insertRow(int row, const QStringList& texts) {
    row = std::clamp(row, 0, rowCount());
    beginInsertRows(QModelIndex(), row, row);
    const auto first = cells_.insert(cells_.begin() + std::ptrdiff_t(size_t(row) * size_t(columns_count_)),
                                     size_t(columns_count_), Cell());
    for (int c = 0; c < columns_count_ && c < texts.size(); ++c) first[c].text = texts.at(c);
    ++rows_count_;
    endInsertRows();
}

void CellModel::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    const auto first = cells_.begin() + std::ptrdiff_t(size_t(row) * size_t(columns_count_));
    cells_.erase(first, first + columns_count_);
    --rows_count_;
    endRemoveRows();
}

void CellModel::moveRow(int from, int to) {
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    // Qt counts the destination before the move; ours is where the row ends up.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    const auto at = [&](int r) { return cells_.begin() + std::ptrdiff_t(size_t(r) * size_t(columns_count_)); };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
    endMoveRows();
}

void CellModel::clear() {
    beginResetModel();
    cells_.clear();
    cells_.shrink_to_fit();
    rows_count_ = 0;
    columns_count_ = 0;
    resetStyles();
    endResetModel();
}

}  // namespace grid
