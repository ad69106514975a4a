#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace sources {
class SourceReader;
}

namespace xfer {

// The rows of the data check: per text source or workbook sheet a block of a heading row, a names row
// (when the source has a column name) and up to count - 1 data rows.
struct CheckRow {
    enum class Kind { Heading, Names, Data };
    Kind kind = Kind::Data;
    int block = 0;         // the block's number, from 1 in the order shown
    QString path, table;   // the source the block shows (its flag's key)
    QString marker;        // heading rows: "-" records shown, "+" folded, "0" no records
    QString title;         // heading rows: the path, or path:sheet
    bool ticked = false;   // names rows: the first line holds column names
    QStringList cells;     // names rows: one per source column; data rows: up to the last the record holds
};

struct CheckBlocks {
    std::deque<CheckRow> rows;  // grows without moving what it holds: no second copy at its peak
    int columns = 0;       // the most columns of any block
    int nextBlockNo = 1;

    // Adds the blocks of one source (Display_Data). A sheet of one column and one record is passed
    // over. The first state of a names row's mark is hasHeader(path, table). False, adding nothing,
    // when the source cannot be opened; *failure then says why, naming the file.
    bool addSource(const QString& path, int count, sources::SourceReader& reader,
                   const std::function<bool(const QString&, const QString&)>& hasHeader, QString* failure);
};

}  // namespace xfer
