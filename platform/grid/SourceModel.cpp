#include "SourceModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

QString toText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? u"True"_s : u"False"_s;
    return value.toString();
}

}  // namespace

void SourceModel::setSource(DataSource* source) {
    beginResetModel();
    source_ = source;
    rows_ = source_ ? std::max(0, source_->rowCount()) : 0;
    columns_count_ = source_ ? std::max(0, source_->columnCount()) : 0;
    endResetModel();
}

void SourceModel::reload() { setSource(source_); }

int SourceModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SourceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_count_; }

bool SourceModel::contains(int row, int column) const {
    return source_ && row >= 0 && row < rows_ && column >= 0 && column < columns_count_;
}

bool SourceModel::isTick(int column, const QVariant& value) const {
    const Column* c = GridModel::column(column);
    return c && c->check && value.typeId() == QMetaType::Bool;
}

QVariant SourceModel::data(const QModelIndex& index, int role) const {
    // Only the roles that show a value ask the source: Qt asks for many more on each paint.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) return QVariant();
    if (!contains(index.row(), index.column())) return QVariant();
    const QVariant value = source_->value(index.row(), index.column());
    const bool tick = isTick(index.column(), value);
    if (role == Qt::CheckStateRole) {
        if (!tick) return QVariant();
        return static_cast<int>(value.toBool() ? Qt::Checked : Qt::Unchecked);
    }
    if (tick) return QVariant();
    const QString text = toText(value);
    if (role == Qt::DisplayRole)
        if (const Column* c = column(index.column())) return c->shown(text);
    return text;
}

bool SourceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !contains(index.row(), index.column())) return false;
    if (!source_->setValue(index.row(), index.column(), value.toInt() == Qt::Checked)) return false;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole, Qt::DisplayRole});
    Q_EMIT checkStored(index.row(), index.column());
    return true;
}

Qt::ItemFlags SourceModel::flags(const QModelIndex& index) const {
    if (!contains(index.row(), index.column())) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without asking the source: flags come on every paint. A non-bool cell has no box to click anyway.
    const Column* c = column(index.column());
    if (c && c->check) f |= Qt::ItemIsUserCheckable;
    return f;
}

QModelIndexList SourceModel::match(const QModelIndex&, int, const QVariant&, int, Qt::MatchFlags) const {
    return {};
}

QString SourceModel::text(int row, int column) const {
    if (!contains(row, column)) return QString();
    const QVariant value = source_->value(row, column);
    return isTick(column, value) ? QString() : toText(value);
}

bool SourceModel::isChecked(int row, int column) const {
    if (!contains(row, column)) return false;
    const QVariant value = source_->value(row, column);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString SourceModel::defaultCaption(int column) const {
    return source_ && column >= 0 && column < columns_count_ ? source_->columnName(column) : QString();
}

}  // namespace grid
