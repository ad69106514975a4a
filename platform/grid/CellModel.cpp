#include "platform/grid/CellModel.h"

#include <QFont>

#include <algorithm>

namespace grid {

int CellModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CellModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_count_; }

bool CellModel::contains(int row, int column) const {
    return row >= 0 && row < rows_.size() && column >= 0 && column < columns_count_;
}

bool CellModel::checkable(int row, int column) const {
    const Column* c = GridModel::column(column);
    return (c && c->check) || rows_.at(row).at(column).checkable;
}

QVariant CellModel::data(const QModelIndex& index, int role) const {
    if (!contains(index.row(), index.column())) return QVariant();
    const Cell& cell = rows_.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (const Column* c = column(index.column())) return c->shown(cell.text);
        return cell.text;
    case Qt::EditRole:
        return cell.text;
    case Qt::ForegroundRole:
        return cell.fore.isValid() ? QVariant(cell.fore) : QVariant();
    case Qt::BackgroundRole:
        return cell.back.isValid() ? QVariant(cell.back) : QVariant();
    case Qt::FontRole: {
        if (!cell.bold) return QVariant();
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return cell.alignment ? QVariant(static_cast<int>(cell.alignment)) : QVariant();
    case Qt::DecorationRole:
        return cell.picture.isNull() ? QVariant() : QVariant(cell.picture);
    case Qt::CheckStateRole:
        if (!checkable(index.row(), index.column())) return QVariant();
        return static_cast<int>(cell.checked ? Qt::Checked : Qt::Unchecked);
    default:
        return QVariant();
    }
}

bool CellModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!contains(index.row(), index.column())) return false;
    Cell& cell = rows_[index.row()][index.column()];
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

void CellModel::setForeColor(int row, int column, const QColor& color) {
    if (!contains(row, column)) return;
    rows_[row][column].fore = color;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::ForegroundRole});
}

QColor CellModel::foreColor(int row, int column) const {
    return contains(row, column) ? rows_.at(row).at(column).fore : QColor();
}

void CellModel::changed(int row, int column, int role) {
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {role});
}

void CellModel::setBackColor(int row, int column, const QColor& color) {
    if (!contains(row, column)) return;
    rows_[row][column].back = color;
    changed(row, column, Qt::BackgroundRole);
}

QColor CellModel::backColor(int row, int column) const {
    return contains(row, column) ? rows_.at(row).at(column).back : QColor();
}

void CellModel::setBold(int row, int column, bool bold) {
    if (!contains(row, column)) return;
    rows_[row][column].bold = bold;
    changed(row, column, Qt::FontRole);
}

bool CellModel::bold(int row, int column) const { return contains(row, column) && rows_.at(row).at(column).bold; }

void CellModel::setAlignment(int row, int column, Qt::Alignment alignment) {
    if (!contains(row, column)) return;
    rows_[row][column].alignment = alignment;
    changed(row, column, Qt::TextAlignmentRole);
}

Qt::Alignment CellModel::alignment(int row, int column) const {
    return contains(row, column) ? rows_.at(row).at(column).alignment : Qt::Alignment();
}

void CellModel::setPicture(int row, int column, const QIcon& picture) {
    if (!contains(row, column)) return;
    rows_[row][column].picture = picture;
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

QString CellModel::text(int row, int column) const {
    return contains(row, column) ? rows_.at(row).at(column).text : QString();
}

bool CellModel::isChecked(int row, int column) const {
    return contains(row, column) && rows_.at(row).at(column).checked;
}

void CellModel::setText(int row, int column, const QString& text) {
    if (!contains(row, column)) return;
    rows_[row][column].text = text;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void CellModel::setCheckable(int row, int column, bool on) {
    if (!contains(row, column)) return;
    rows_[row][column].checkable = on;
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

void CellModel::setRowCount(int n) {
    const int count = rowCount();
    if (n > count) {
        beginInsertRows(QModelIndex(), count, n - 1);
        rows_.insert(count, n - count, QList<Cell>(columns_count_));
        endInsertRows();
    } else if (n < count) {
        beginRemoveRows(QModelIndex(), n, count - 1);
        rows_.remove(n, count - n);
        endRemoveRows();
    }
}

void CellModel::appendColumns(int count) {
    if (count <= 0) return;
    beginInsertColumns(QModelIndex(), columns_count_, columns_count_ + count - 1);
    columns_count_ += count;
    for (QList<Cell>& r : rows_) r.resize(columns_count_);
    if (columns_->size() < columns_count_) columns_->resize(columns_count_);
    endInsertColumns();
}

void CellModel::removeColumn(int column) {
    if (column < 0 || column >= columns_count_) return;
    beginRemoveColumns(QModelIndex(), column, column);
    --columns_count_;
    for (QList<Cell>& r : rows_) r.remove(column);
    if (column < columns_->size()) columns_->remove(column);
    endRemoveColumns();
}

void CellModel::insertRow(int row, const QStringList& texts) {
    row = std::clamp(row, 0, rowCount());
    QList<Cell> cells(columns_count_);
    for (int c = 0; c < columns_count_ && c < texts.size(); ++c) cells[c].text = texts.at(c);
    beginInsertRows(QModelIndex(), row, row);
    rows_.insert(row, std::move(cells));
    endInsertRows();
}

void CellModel::removeRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.remove(row);
    endRemoveRows();
}

void CellModel::moveRow(int from, int to) {
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
    // Qt counts the destination before the move; ours is where the row ends up.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    rows_.move(from, to);
    endMoveRows();
}

void CellModel::clear() {
    beginResetModel();
    rows_.clear();
    columns_count_ = 0;
    endResetModel();
}

}  // namespace grid
