#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <memory>
#include <vector>

namespace xfer {

// One list of a manual screen, held as rows of cells (no widget holds the data): a record's values stay
// in their own cells, so a TAB or a line break inside a value moves nothing. The header is the grid's
// fixed row; a row may carry a text colour. A run may hold back millions of records, each of a wide
// source's columns, most of them empty: a row is one allocation (its width, where each cell ends up to its
// last that is not empty, then the cells' characters), its colour an index into the few the list uses.
class RowListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Cells past a row's own count read as "".
    QString cell(int row, int column) const;
    QStringList row(int r) const;  // as many cells as the row was given (its width)
    int rows() const { return int(rows_.size()); }
    int columns() const { return columns_; }

    void setColumnCount(int count);
    void setHeader(const QStringList& header);
    const QStringList& header() const { return header_; }
    // Room for this many rows in all, so that a list about to grow by a known count takes no more.
    void reserve(int rows);
    // Appends a row; cells beyond the column count are dropped.
    void addRow(const QStringList& cells, const QColor& color = {});
    // The same, a row `width` cells wide whose cells after those given are empty (nothing stored for them).
    void addRow(const QStringList& cells, int width, const QColor& color = {});
    // Replaces a row's cells.
    void setRow(int row, const QStringList& cells);
    void setRowColor(int row, const QColor& color);
    QColor rowColor(int row) const { return palette_[colors_[size_t(row)]]; }
    void setBackColor(const QColor& color) { backColor_ = color; }
    // Removes the rows whose flag is set, keeping the others in order.
    void removeFlagged(const std::vector<bool>& flagged);
    void clear();

    // A column of check boxes that the user ticks: its cells read "-1" ticked and "0" not. No other cell
    // can be edited. -1: none.
    void setCheckColumn(int column);
    int checkColumn() const { return checkColumn_; }

    // Whether a row's values have passed the manual screens' check: a row keeps its mark while it stays,
    // and a row added later has none, so a check need only look at the rows without it.
    bool checked(int row) const { return checked_[size_t(row)]; }
    void setChecked(int row) { checked_[size_t(row)] = true; }

private:
    // One allocation of 16-bit units: the width, how many cells are held (up to the last that is not
    // empty), where each ends, then the characters; 16 bits each while they fit (a row of a few short
    // cells takes 20 bytes and a pointer), else a mark and 32 bits (two units) each.
    using Row = std::unique_ptr<char16_t[]>;
    struct RowView {
        qsizetype width = 0, held = 0;
        const char16_t* ends = nullptr;  // of held cells, 16 or 32 bits each
        bool wide = false;
        const char16_t* text = nullptr;
        qsizetype end(qsizetype cell) const;
        QStringView cell(qsizetype cell) const;
    };
    static Row pack(const QStringList& cells, qsizetype count, int width);
    static RowView view(const Row& r);
    quint8 colorIndex(const QColor& color);

    int columns_ = 0;
    QStringList header_;
    std::vector<Row> rows_;
    std::vector<QColor> palette_{QColor()};  // the colours rows carry; 0 none
    std::vector<quint8> colors_;
    std::vector<bool> checked_;
    QColor backColor_;
    int checkColumn_ = -1;
};

// The lists a merge run leaves for the manual merge screen.
struct MergeLists {
    // Addresses the held records' keys matched: every ADDRESS column, ADDRESS_NO first.
    RowListModel candidates;
    // Records left to the user: "未" or "重", the mapped values, the running number.
    RowListModel heldRecords;
    // Records the screen added as new addresses: the new ADDRESS_NO, then their heldRecords row.
    RowListModel addedRecords;
    int heldMarkColumnWidth = 0;       // twips of heldRecords' mark column, once the run has ended
    bool heldRunningNoHidden = false;  // heldRecords' running number hidden, once the run has ended
};

// The lists an import run leaves for the manual import screen.
struct ImportLists {
    RowListModel heldRecords;      // held-back records: "0", the mark ("重" / "イン"), every source value
    bool heldCheckColumn = false;  // heldRecords' column 0 shows check boxes, once the run has ended
};

}  // namespace xfer
