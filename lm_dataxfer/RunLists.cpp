/*
 * Implements the manual screens' table model over packed rows. pack turns a row's cells into one
 * char16_t array and view reads it back. The colour index and checked mark of each row sit in
 * vectors kept parallel to rows_. The Qt model methods read cells through view, and every edit
 * repacks the whole row. Colours are interned in palette_, and each row stores a one-byte index
 * into it.
 */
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
            // A tick is the cell text "-1"; any other text, empty included, reads as unchecked.
            return cell(index.row(), index.column()) == u"-1" ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole: {
            const QColor color = rowColor(index.row());
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case Qt::BackgroundRole:
            return backColor_.isValid() ? QVariant(backColor_) : QVariant();
        default:
            return {};
    }
}

QVariant RowListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Sections past the header list get an empty title, so a header shorter than the column count
    // is allowed.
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
    // The row is unpacked, padded so the check column exists even when the row held fewer cells,
    // changed, then repacked with width 0, which makes its width its cell count.
    QStringList r = row(index.row());
    while (r.size() <= checkColumn_) r.append(QString());
    r[checkColumn_] = value.toInt() == Qt::Checked ? QStringLiteral("-1") : QStringLiteral("0");
    rows_[size_t(index.row())] = pack(r, r.size(), 0);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void RowListModel::setCheckColumn(int column) {
    beginResetModel();
    checkColumn_ = column;
    endResetModel();
}

// count caps how many cells are read, and trailing empty cells are not stored. With cells "a",
// "bc", "", "", count 4 and width 0, the width is 4, held is 2, the ends are 1 and 3, the text is
// "abc", and the total is 2 + 2 + 3 = 7 units.
RowListModel::Row RowListModel::pack(const QStringList& cells, qsizetype count, int width) {
    count = std::min(count, cells.size());
    qsizetype held = count;
    while (held > 0 && cells[held - 1].isEmpty()) --held;
    const qsizetype rowWidth = std::max<qsizetype>(width, count);
    qsizetype length = 0;
    for (qsizetype k = 0; k < held; ++k) length += cells[k].size();
    // The narrow form gives width, held and each end one unit each. Once the width would reach the
    // top bit (0x8000) or the text passes 65535 units, each of these takes two units, and r[0]
    // holds the 0x8000 mark that view tests.
    const bool wide = rowWidth >= 0x8000 || length > 0xFFFF;
    const qsizetype head = wide ? 5 + 2 * held : 2 + held;
    Row r(new char16_t[size_t(head + length)]);
    char16_t* ends = r.get() + (wide ? 5 : 2);
    if (wide) {
        r[0] = 0x8000;
        r[1] = char16_t(rowWidth & 0xFFFF);
        r[2] = char16_t(rowWidth >> 16);
        r[3] = char16_t(held & 0xFFFF);
        r[4] = char16_t(held >> 16);
    } else {
        r[0] = char16_t(rowWidth);
        r[1] = char16_t(held);
    }
    char16_t* text = r.get() + head;
    qsizetype at = 0;
    for (qsizetype k = 0; k < held; ++k) {
        std::copy_n(reinterpret_cast<const char16_t*>(cells[k].constData()), cells[k].size(), text + at);
        at += cells[k].size();
        if (wide) {
            ends[2 * k] = char16_t(at & 0xFFFF);
            ends[2 * k + 1] = char16_t(at >> 16);
        } else {
            ends[k] = char16_t(at);
        }
    }
    return r;
}

RowListModel::RowView RowListModel::view(const Row& r) {
    RowView v;
    // A narrow width is below 0x8000, so its top bit is clear and cannot be taken for the wide
    // mark.
    v.wide = r[0] & 0x8000;
    if (v.wide) {
        v.width = qsizetype(r[1]) | qsizetype(r[2]) << 16;
        v.held = qsizetype(r[3]) | qsizetype(r[4]) << 16;
        v.ends = r.get() + 5;
        v.text = v.ends + 2 * v.held;
    } else {
        v.width = r[0];
        v.held = r[1];
        v.ends = r.get() + 2;
        v.text = v.ends + v.held;
    }
    return v;
}

qsizetype RowListModel::RowView::end(qsizetype cell) const {
    return wide ? qsizetype(ends[2 * cell]) | qsizetype(ends[2 * cell + 1]) << 16 : qsizetype(ends[cell]);
}

QStringView RowListModel::RowView::cell(qsizetype cell) const {
    if (cell < 0 || cell >= held) return {};
    // Cell k runs from the end of cell k-1 to its own end. Cells past held, up to the width, were
    // empty and come back empty.
    const qsizetype start = cell == 0 ? 0 : end(cell - 1);
    return QStringView(text + start, end(cell) - start);
}

QString RowListModel::cell(int row, int column) const { return view(rows_[size_t(row)]).cell(column).toString(); }

QStringList RowListModel::row(int r) const {
    const RowView v = view(rows_[size_t(r)]);
    QStringList cells;
    cells.reserve(v.width);
    for (qsizetype c = 0; c < v.held; ++c) cells << v.cell(c).toString();
    // Padding to the width restores the trailing empty cells that pack dropped.
    cells.resize(v.width);
    return cells;
}

quint8 RowListModel::colorIndex(const QColor& color) {
    for (size_t k = 0; k < palette_.size(); ++k)
        if (palette_[k] == color) return quint8(k);
    // Index 0 is the invalid colour, so a colour mapped here shows as no foreground colour in
    // data.
    if (palette_.size() > 0xFF) return 0;  // the screens use a few fixed colours
    palette_.push_back(color);
    return quint8(palette_.size() - 1);
}

void RowListModel::setColumnCount(int count) {
    if (count == columns_) return;
    beginResetModel();
    columns_ = count;
    for (int r = 0; r < rows(); ++r)
        if (view(rows_[size_t(r)]).width > count) rows_[size_t(r)] = pack(row(r), count, 0);
    endResetModel();
}

void RowListModel::setHeader(const QStringList& header) {
    header_ = header.mid(0, columns_);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void RowListModel::reserve(int rows) {
    rows_.reserve(size_t(rows));
    colors_.reserve(size_t(rows));
    checked_.reserve(size_t(rows));
}

void RowListModel::addRow(const QStringList& cells, const QColor& color) { addRow(cells, 0, color); }

void RowListModel::addRow(const QStringList& cells, int width, const QColor& color) {
    const quint8 colorNo = colorIndex(color);
    beginInsertRows({}, rows(), rows());
    // The stored width is the given width capped at the column count, and pack drops cells beyond
    // columns_. Every new row starts unchecked.
    rows_.push_back(pack(cells, columns_, std::min(width, columns_)));
    colors_.push_back(colorNo);
    checked_.push_back(false);
    endInsertRows();
}

void RowListModel::setRow(int row, const QStringList& cells) {
    // The row's colour and checked mark stay as they are; only the cells change.
    rows_[size_t(row)] = pack(cells, columns_, 0);
    Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1));
}

void RowListModel::setRowColor(int row, const QColor& color) {
    colors_[size_t(row)] = colorIndex(color);
    Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1), {Qt::ForegroundRole});
}

// Compacts in place, moving each kept row down with its colour and checked entries so the three
// vectors stay aligned. Rows past the end of flagged are kept.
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
