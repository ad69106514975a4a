/*
 * Opens a source by the kind its path names and gives a cursor over the records of one chosen
 * table: one table for a text file, one per worksheet for a workbook. open builds every result in
 * locals and assigns the members only after all reading succeeded. A throw therefore leaves the
 * reader as close() left it. current_ indexes tables_ and is found by name through tableIndex_.
 * position_ runs from -1 (before the first record) to recordCount() (after the last), and every
 * read goes through table(), which is null while no table is chosen.
 */
#include "platform/sources/SourceReader.h"

#include "platform/sources/CsvReader.h"
#include "platform/sources/XlsReader.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace sources {

void SourceReader::open(const QString& path, FileHold hold, const std::function<void()>& between) {
    // Closed first, so a failure anywhere below leaves the reader closed instead of holding the
    // previous source.
    close();
    const Kind kind = kindOf(path);
    std::vector<Table> tables;
    QHash<QString, int> index;
    SourceSight seen;
    // Joins the caller's between and the test hook, between first, into the one call the readers
    // make once a file is read.
    const auto read = [&] {
        if (between) between();
        if (readHook_) readHook_();
    };
    try {
        switch (kind) {
        case Kind::None:
            throw SourceError(SourceError::Reason::UnknownKind,
                              path + QStringLiteral(": .xls、.csv、.txt のいずれのファイルでもありません"));
        case Kind::Workbook: tables = readWorkbook(path, read, &seen); break;
        case Kind::Csv:
        case Kind::Text:
            tables.push_back(readTextFile(path, hold, between, read));
            // A text table's sight takes the scan's file state and its sum of piece sums; a
            // workbook passes &seen to readWorkbook instead.
            seen.state = tables.back().text->scannedState();
            seen.sum = tables.back().text->sum();
            break;
        }
        index.reserve(qsizetype(tables.size()));
        for (size_t i = 0; i < tables.size(); ++i) index.insert(tables[i].name, int(i));  // no two share a name
    } catch (const std::bad_alloc&) {  // what was read so far is given back on the way out
        throw SourceError(SourceError::Reason::TooLarge, path + QStringLiteral(": メモリが足りません"));
    } catch (const std::length_error&) {
        throw SourceError(SourceError::Reason::TooLarge, path + QStringLiteral(": メモリが足りません"));
    }
    // Records add up over every table: sheets of 3 and 5 records give 8. The sight stays empty
    // only when no text table has a names line and no sheet has cells.
    for (const Table& t : tables) {
        if (t.text) {
            seen.records += t.text->count();
            seen.empty = seen.empty && t.text->names().isEmpty();
        } else if (!t.sheetCells.empty()) {
            seen.records += qint64(t.sheetRecords.size());
            seen.empty = false;
        }
    }
    path_ = path;
    kind_ = kind;
    sight_ = seen;
    tables_ = std::move(tables);
    tableIndex_ = std::move(index);
    // Null when there are several tables or the lone table holds no text records; checkUnchanged
    // and changed() then do nothing.
    text_ = tables_.size() == 1 ? tables_.front().text : nullptr;
    // With no tables, current_ stays -1, so recordCount() is 0 and moveFirst leaves position_ at
    // -1.
    current_ = tables_.empty() ? -1 : 0;
    moveFirst();
}

void SourceReader::close() {
    path_.clear();
    sight_ = {};
    kind_ = Kind::None;
    tables_.clear();
    text_.reset();
    tableIndex_.clear();
    current_ = -1;
    position_ = -1;
}

void SourceReader::checkUnchanged() const {
    if (text_ && text_->lookAgain() != TextRecords::Change::None)
        throw SourceError(SourceError::Reason::Changed, path_ + u": " + text_->changeText());
}

void SourceReader::checkSince(const SourceSight& earlier) const {
    if (const QString change = sightChange(earlier, sight_); !change.isEmpty())
        throw SourceError(SourceError::Reason::Changed, path_ + u": " + change);
}

QStringList SourceReader::tableNames() const {
    QStringList names;
    for (const Table& t : tables_) names << t.name;
    return names;
}

QString SourceReader::tableName(qsizetype index) const {
    return index >= 0 && index < tableCount() ? tables_[size_t(index)].name : QString();
}

bool SourceReader::setRecordSource(const QString& tableName) {
    const auto it = tableIndex_.constFind(tableName);
    // For an unknown name, current_ and position_ keep their values.
    if (it == tableIndex_.cend()) return false;
    current_ = *it;
    moveFirst();
    return true;
}

QString SourceReader::recordSource() const { return table() ? table()->name : QString(); }

const Table* SourceReader::table() const { return current_ < 0 ? nullptr : &tables_[size_t(current_)]; }

int SourceReader::fieldCount() const { return table() ? int(table()->fieldCount()) : 0; }

QString SourceReader::fieldName(int field) const {
    return table() && field >= 0 && field < fieldCount() ? table()->fieldName(field) : QString();
}

QVariant SourceReader::value(int field) const {
    // Counted before the bounds check, so a read off the records counts too.
    ++valuesRead_;
    if (bof() || eof() || field < 0 || field >= fieldCount()) return {};
    return table()->value(position_, field);
}

void SourceReader::readText(int field, QString& into) const {
    ++valuesRead_;
    if (bof() || eof() || field < 0 || field >= fieldCount())
        into = QString();
    else
        table()->readText(position_, field, into);
}

int SourceReader::heldFieldCount() const {
    if (bof() || eof()) return 0;
    // Capped at fieldCount(), so a caller never reads past the last field.
    return int(std::min<qsizetype>(table()->heldFields(position_), fieldCount()));
}

qint64 SourceReader::recordCount() const { return table() ? table()->recordCount() : 0; }

void SourceReader::moveFirst() { position_ = recordCount() > 0 ? 0 : -1; }

void SourceReader::moveTo(qint64 position) {
    // Clamped into -1..recordCount(): on a table of 4 records, moveTo(-5) gives -1 and moveTo(10)
    // gives 4, after the last.
    position_ = recordCount() > 0 ? std::clamp<qint64>(position, -1, recordCount()) : -1;
}

void SourceReader::moveLast() { position_ = recordCount() > 0 ? recordCount() - 1 : -1; }

void SourceReader::moveNext() {
    if (recordCount() == 0) return;
    // Stops at recordCount(), the place after the last, where further moves change nothing.
    if (position_ < recordCount()) ++position_;
}

void SourceReader::movePrevious() {
    if (recordCount() == 0) return;
    if (position_ >= 0) --position_;
}

// On an empty table, bof and eof both hold whatever position_ is.
bool SourceReader::bof() const { return recordCount() == 0 || position_ < 0; }

bool SourceReader::eof() const { return recordCount() == 0 || position_ >= recordCount(); }

}  // namespace sources
