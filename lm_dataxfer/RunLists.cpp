#include "lm_dataxfer/RunLists.h"

#include <algorithm>

namespace xfer {

int RowListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int RowListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows()) return {};
    const bool checkBox = index.column() == checkColumn_;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return checkBox ? QVariant() : QVariant(cell(index.row(), index.column()));
        case Qt::CheckStateRole:
            if (!checkBox) return {};
            return cell(index.row(), index.column()) == u"-1" ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole:
            return colors_[size_t(index.row())].isValid() ? QVariant(colors_[size_t(index.row())]) : QVariant();
        case Qt::BackgroundRole:
            return backColor_.isValid() ? QVariant(backColor_) : QVariant();
        default:
            return {};
    }
}

QVariant RowListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section >= 0 && section < header_.size() ? header_[section] : QString();
}

Qt::ItemFlags RowListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == checkColumn_) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RowListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rows() || index.column() != checkColumn_ || role != Qt::CheckStateRole)
        return false;
    QStringList r = row(index.row());
    while (r.size() <= checkColumn_) r.append(QString());
    r[checkColumn_] = value.toInt() == Qt::Checked ? QStringLiteral("-1") : QStringLiteral("0");
    rows_[size_t(index.row())] = pack(r, rows_[size_t(index.row())].width);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void RowListModel::setCheckColumn(int column) {
    beginResetModel();
    checkColumn_ = column;
    endResetModel();
}

RowListModel::Row RowListModel::pack(const QStringList& cells, int width) {
    Row r;
    r.width = std::max(width, int(cells.size()));
    qsizetype held = cells.size();
    while (held > 0 && cells[held - 1].isEmpty()) --held;
    qsizetype length = 0;
    for (qsizetype k = 0; k < held; ++k) length += cells[k].size();
    r.text.reserve(length);
    r.ends.reserve(size_t(held));
    for (qsizetype k = 0; k < held; ++k) {
        r.text += cells[k];
        r.ends.push_back(quint32(r.text.size()));
    }
    return r;
}

QString RowListModel::cell(int row, int column) const {
    const Row& r = rows_[size_t(row)];
    if (column < 0 || size_t(column) >= r.ends.size()) return {};
    const quint32 start = column == 0 ? 0 : r.ends[size_t(column) - 1];
    return r.text.mid(start, r.ends[size_t(column)] - start);
}

QStringList RowListModel::row(int r) const {
    QStringList cells;
    const Row& held = rows_[size_t(r)];
    cells.reserve(held.width);
    for (size_t c = 0; c < held.ends.size(); ++c) cells << cell(r, int(c));
    cells.resize(held.width);
    return cells;
}

void RowListModel::setColumnCount(int count) {
    if (count == columns_) return;
    beginResetModel();
    columns_ = count;
    for (int r = 0; r < rows(); ++r)
        if (rows_[size_t(r)].width > count) rows_[size_t(r)] = pack(row(r).mid(0, count));
    endResetModel();
}

void RowListModel::setHeader(const QStringList& header) {
    header_ = header.mid(0, columns_);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void RowListModel::addRow(QStringList cells, const QColor& color) { addRow(std::move(cells), 0, color); }

void RowListModel::addRow(QStringList cells, int width, const QColor& color) {
    if (cells.size() > columns_) cells.resize(columns_);
    beginInsertRows({}, rows(), rows());
    rows_.push_back(pack(cells, std::min(width, columns_)));
    colors_.push_back(color);
    checked_.push_back(false);
    endInsertRows();
}

void RowListModel::setRow(int row, QStringList cells) {
    if (cells.size() > columns_) cells.resize(columns_);
    rows_[size_t(row)] = pack(cells);
    Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1));
}

void RowListModel::setRowColor(int row, const QColor& color) {
    colors_[size_t(row)] = color;
    Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1), {Qt::ForegroundRole});
}

void RowListModel::removeFlagged(const std::vector<bool>& flagged) {
    beginResetModel();
    size_t kept = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (r < flagged.size() && flagged[r]) continue;
        if (kept != r) {
            rows_[kept] = std::move(rows_[r]);
            colors_[kept] = colors_[r];
            checked_[kept] = checked_[r];
        }
        ++kept;
    }
    rows_.resize(kept);
    colors_.resize(kept);
    checked_.resize(kept);
    endResetModel();
}

void RowListModel::clear() {
    beginResetModel();
    rows_.clear();
    colors_.clear();
    checked_.clear();
    endResetModel();
}

}  // namespace xfer
