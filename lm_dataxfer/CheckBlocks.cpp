#include "lm_dataxfer/CheckBlocks.h"

#include "lm_dataxfer/SourceOpening.h"
#include "platform/sources/SourceReader.h"

namespace xfer {

bool CheckBlocks::addSource(const QString& path, int count, sources::SourceReader& reader,
                            const std::function<bool(const QString&, const QString&)>& hasHeader, QString* failure,
                            const std::function<bool(qsizetype, qsizetype)>& keepGoing, const Opener& open) {
    try {
        if (open)
            open(path, reader);
        else
            open_source(path, reader);
    } catch (const sources::SourceError& e) {
        if (failure) *failure = sourceFailureText(path, e);
        return false;
    }
    // One name at a time: the list of a workbook's million sheets would take the window a tenth of a second
    // to make and as long to let go.
    const qsizetype tables = reader.tableCount();
    for (qsizetype done = 0; done < tables;) {
        if (keepGoing && !keepGoing(done, tables)) return true;
        const QString table = reader.tableName(done++);
        reader.setRecordSource(table);
        const int fields = reader.fieldCount();
        const qint64 records = reader.recordCount();
        if (reader.isWorkbook() && fields == 1 && records == 1) continue;
        const int block = int(blocks.size()) + 1;

        CheckBlock shown;
        shown.path = path;
        shown.table = table;
        shown.marker = records > 0 ? QStringLiteral("-") : QStringLiteral("0");
        shown.title = reader.isWorkbook() ? path + u':' + QString(table).remove(u'$') : path;
        // The block's rows (heading, names, count - 1 at most) must fit whole.
        if (rows.size() + size_t(std::max(count, 1)) + 1 > rowLimit) {
            firstLeftOut = shown.title;
            return true;
        }
        columns = std::max(columns, fields);
        blocks.push_back(std::move(shown));
        CheckRow heading;
        heading.kind = CheckRow::Kind::Heading;
        heading.block = block;
        rows.push_back(heading);

        CheckRow names = heading;
        names.kind = CheckRow::Kind::Names;
        bool anyName = false;
        names.cells.reserve(fields);  // no room to spare: a workbook may hold hundreds of thousands
        for (int j = 1; j <= fields; ++j) {
            names.cells << source_column_name(reader, j);
            anyName = anyName || !names.cells.last().isEmpty();
        }
        if (anyName) {
            names.ticked = hasHeader(path, table);
            rows.push_back(names);
        }
        // The names line counts as one of the count lines.
        reader.moveFirst();
        for (int taken = 0; taken < count - 1 && !reader.eof(); ++taken, reader.moveNext()) {
            CheckRow data = names;
            data.kind = CheckRow::Kind::Data;
            data.ticked = false;
            data.cells = QStringList();
            data.cells.reserve(reader.heldFieldCount());
            bool any = false;
            // The fields past those the line or row holds are Null: empty cells, not stored.
            const int held = reader.heldFieldCount();
            for (int j = 0; j < held; ++j) {
                reader.readText(j, data.cells.emplace_back());
                any = any || !data.cells.last().isEmpty();
            }
            if (any) rows.push_back(data);
        }
    }
    return true;
}

}  // namespace xfer
