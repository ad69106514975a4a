#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

#include <deque>
#include <functional>
#include <limits>

namespace sources {
class SourceReader;
}

namespace xfer {

// One block of the data check: a text source or a workbook sheet.
struct CheckBlock {
    QString path, table;   // the source the block shows (its flag's key)
    QString marker;        // its heading: "-" records shown, "+" folded, "0" no records
    QString title;         // its heading: the path, or path:sheet
};

// The rows of the data check: per block a heading row, a names row (when the source has a column name)
// and up to count - 1 data rows. Kept small: a workbook of many sheets makes many rows.
struct CheckRow {
    enum class Kind : quint8 { Heading, Names, Data };
    Kind kind = Kind::Data;
    bool ticked = false;   // names rows: the first line holds column names
    int block = 0;         // the block's number, from 1 in the order shown
    QStringList cells;     // names rows: one per source column; data rows: up to the last the record holds
};

struct CheckBlocks {
    // Deques grow without moving what they hold: no second copy at their peak.
    std::deque<CheckRow> rows;
    std::deque<CheckBlock> blocks;  // the block numbered n is blocks[n - 1]
    int columns = 0;       // the most columns of any block
    // At most this many rows: a block is added only while its rows (count + 1 at most) fit; the first
    // that does not is left out, with every later one.
    size_t rowLimit = std::numeric_limits<size_t>::max();
    QString firstLeftOut;  // the title of the first block left out; empty while every block was kept

    bool full() const { return !firstLeftOut.isEmpty(); }

    const CheckBlock& blockOf(const CheckRow& row) const { return blocks[size_t(row.block - 1)]; }
    CheckBlock& blockOf(const CheckRow& row) { return blocks[size_t(row.block - 1)]; }

    // Adds the blocks of one source (Display_Data). A sheet of one column and one record is passed
    // over. The first state of a names row's mark is hasHeader(path, table). False, adding nothing,
    // when the source cannot be opened; *failure then says why, naming the file. After each table,
    // keepGoing(tables done, tables) may end the walk by returning false (the blocks added stay). The
    // source is opened by open (open_source when none is given).
    using Opener = std::function<void(const QString& path, sources::SourceReader& reader)>;
    bool addSource(const QString& path, int count, sources::SourceReader& reader,
                   const std::function<bool(const QString&, const QString&)>& hasHeader, QString* failure,
                   const std::function<bool(qsizetype, qsizetype)>& keepGoing = {}, const Opener& open = {});
};

}  // namespace xfer
