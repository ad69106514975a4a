/*
 * Shows a DataSource to Qt views as a flat table whose row and column counts are taken only at a
 * reset or through the explicit row notifications. Every call into the source goes through
 * guarded, which turns a throw into a fallback value and records the first failure. That failure
 * is reported once, queued to the event loop, and dropped if a reset comes first. Rows that threw
 * are not asked again until the rows change or the model resets. Only tick-box cells accept
 * writes.
 */
#include "platform/grid/SourceModel.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

QString toText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? u"True"_s : u"False"_s;
    return value.toString();
}

}  // namespace

template <typename T, typename Call>
T SourceModel::guarded(T fallback, Call call) const {
    try {
        return call();
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QString());
    }
    return fallback;
}

void SourceModel::fail(const QString& reason) const {
    if (failed_) return;  // one report, however many cells fail
    failed_ = true;
    failure_ = reason;
    auto* self = const_cast<SourceModel*>(this);
    // The reset count is captured with the report: if setSource or reload runs before the queued
    // call, the counts differ and the report, which belongs to the older source, is not emitted.
    const unsigned reset = resets_;
    // Queued: the window answers with a message box, which must not open inside a paint.
    QMetaObject::invokeMethod(
        self,
        [self, reset] {
            if (self->resets_ == reset) Q_EMIT self->sourceFailed(self->failure_);
        },
        Qt::QueuedConnection);
}

void SourceModel::setSource(DataSource* source) {
    beginResetModel();
    source_ = source;
    // Bumped before the counts are read, so a failure of those reads is tied to this reset and not
    // dropped.
    ++resets_;
    failed_ = false;
    failure_.clear();
    failedRows_.clear();
    // A negative count from the source becomes 0; a count that throws also gives 0 and queues a
    // report.
    rows_ = source_ ? guarded(0, [this] { return std::max(0, source_->rowCount()); }) : 0;
    columns_count_ = source_ ? guarded(0, [this] { return std::max(0, source_->columnCount()); }) : 0;
    endResetModel();
}

void SourceModel::reload() { setSource(source_); }

bool SourceModel::dropRows(const QList<int>& rows) {
    int runs = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // All checks run before anything is removed, so a bad list changes nothing: {3,2} or {2,2}
        // fails the ascending test, {10} with 10 rows fails the range. {1,2,6} counts two runs;
        // {1,3,5} counts three, more than kMostRuns.
        if (rows[i] < 0 || rows[i] >= rows_ || (i > 0 && rows[i - 1] >= rows[i])) return false;
        if (i == 0 || rows[i - 1] + 1 != rows[i]) ++runs;
    }
    if (runs > kMostRuns) return false;
    // Each run of neighbouring rows at once, the last first, so the rows still to go keep their places.
    for (qsizetype end = rows.size(); end > 0;) {
        qsizetype first = end - 1;
        while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
        beginRemoveRows(QModelIndex(), rows[first], rows[end - 1]);
        rows_ -= static_cast<int>(end - first);
        endRemoveRows();
        end = first;
    }
    failedRows_.clear();  // their places moved; a row that fails again is noted again
    return true;
}

bool SourceModel::addRow(int row) {
    if (row < 0 || row > rows_) return false;
    beginInsertRows(QModelIndex(), row, row);
    ++rows_;
    endInsertRows();
    // The rows from `row` on moved down by one, so failures noted by row number would point at the
    // wrong rows.
    failedRows_.clear();
    return true;
}

void SourceModel::rowsChanged(int first, int last) {
    failedRows_.clear();
    if (first > last || columns_count_ == 0) return;
    Q_EMIT dataChanged(index(first, 0), index(last, columns_count_ - 1));
}

int SourceModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SourceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_count_; }

bool SourceModel::contains(int row, int column) const {
    return source_ && row >= 0 && row < rows_ && column >= 0 && column < columns_count_;
}

QVariant SourceModel::valueAt(int row, int column) const {
    // A row that threw once returns Null for each of its columns without calling the source.
    if (failedRows_.contains(row)) return QVariant();
    bool read = false;
    const QVariant value = guarded(QVariant(), [&] {
        QVariant v = source_->value(row, column);
        read = true;
        return v;
    });
    if (!read) failedRows_.insert(row);  // it would only fail again on each paint
    return value;
}

bool SourceModel::isTick(int column, const QVariant& value) const {
    const Column* c = GridModel::column(column);
    // A Null in a check column is not a Bool, so it gets no box and shows as empty text.
    return c && c->check && value.typeId() == QMetaType::Bool;
}

QVariant SourceModel::data(const QModelIndex& index, int role) const {
    // Only the roles that show a value ask the source: Qt asks for many more on each paint.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole) return QVariant();
    if (!contains(index.row(), index.column())) return QVariant();
    const QVariant value = valueAt(index.row(), index.column());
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
    // Any value other than Qt::Checked, Qt::PartiallyChecked included, stores false.
    const bool on = value.toInt() == Qt::Checked;
    // A refusal or a throw leaves the cell as it was and emits nothing; a throw also queues a
    // failure report.
    if (!guarded(false, [&] { return source_->setValue(index.row(), index.column(), on); })) return false;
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
    const QVariant value = valueAt(row, column);
    return isTick(column, value) ? QString() : toText(value);
}

bool SourceModel::isChecked(int row, int column) const {
    if (!contains(row, column)) return false;
    const QVariant value = valueAt(row, column);
    // Unlike data(), this does not ask for a check column: a true bool in any column counts.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QString SourceModel::defaultCaption(int column) const {
    if (!source_ || column < 0 || column >= columns_count_) return QString();
    return guarded(QString(), [&] { return source_->columnName(column); });
}

}  // namespace grid
