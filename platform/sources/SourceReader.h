#pragma once

#include "platform/sources/SourceKind.h"
#include "platform/sources/SourceSight.h"
#include "platform/sources/SourceTable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace sources {

// One open source and a record cursor on one of its tables, in the manner of a database data control:
// open a path, list its tables, choose one, then move through its records. A text file has one table
// (the file); a workbook one per worksheet, in workbook order. A workbook is read whole when opened, a text
// file scanned and then read as it is walked (hold: its descriptor kept open for that, or the path opened
// again for each piece); the file is only ever read, never written or locked. Each user keeps its own reader.
class SourceReader {
public:
    // Opens the source (its kind from the path, kindOf) with its first table chosen. Throws
    // SourceError naming the file; the reader is then closed. A source that cannot be made sense of while its
    // file is no longer as it was when its read began is refused as Changed, not as damaged: a save was going
    // on. between: called on this thread after each piece of a text file's scan (see TextRecords::fromFile)
    // and once the file is read (a workbook's bytes, a text's scan) before what was read is judged, so that a
    // window is served while it lasts.
    void open(const QString& path, FileHold hold = FileHold::Reopen, const std::function<void()>& between = {});
    // Tests: called as between is once a file is read, after it, by every later open (a file written then is
    // a save going on while the source is opened).
    void setReadHook(std::function<void()> hook) { readHook_ = std::move(hook); }
    void close();
    bool isOpen() const { return kind_ != Kind::None; }
    const QString& path() const { return path_; }
    Kind kind() const { return kind_; }
    bool isWorkbook() const { return kind_ == Kind::Workbook; }

    QStringList tableNames() const;
    // The same one at a time (0-based, in tableNames' order): a walk of a workbook of a million sheets
    // needs no list of them all at once.
    qsizetype tableCount() const { return qsizetype(tables_.size()); }
    QString tableName(qsizetype index) const;
    // Chooses a table by name (exact text; a workbook whose sheets share a name is refused as damaged),
    // found at once however many there are; false, and nothing changes, for an unknown name.
    bool setRecordSource(const QString& tableName);
    QString recordSource() const;

    // The chosen table. Every record has fieldCount() values; Null is an invalid QVariant. A text
    // source's values are text (or Null); a workbook's keep each cell's type (double, bool, QDate,
    // QDateTime, QTime, QString).
    int fieldCount() const;
    QString fieldName(int field) const;
    QVariant value(int field) const;  // of the current record; Null before the first or after the last
    // The same value as text, as valueText shows it ("" for Null), written into `into`: its room is reused
    // when it is its own and fits the value without being much larger, so a caller walking the records
    // with one string per field allocates little.
    void readText(int field, QString& into) const;
    // How many of the current record's first fields may hold a value (a text line's values, a sheet's row
    // up to its last cell): those after them are Null, and a caller need not read them. 0 off the records.
    int heldFieldCount() const;
    // Whether a read of a text file found it changed since it was scanned (the records from there on read
    // as Null); no look at the file. Never for a workbook, read whole.
    bool changed() const { return text_ && text_->changed() != TextRecords::Change::None; }
    // Looks at a text file again: throws SourceError(Changed) naming the file and what changed when a read
    // found it changed or it is not now as it was scanned.
    void checkUnchanged() const;
    // What this reading found (the file's state as it began, a sum of its bytes, the records): a caller that
    // reads the path again later keeps it to compare. Empty while closed.
    const SourceSight& sight() const { return sight_; }
    // Throws SourceError(Changed) naming the file and what changed when this reading shows a save going on
    // since the earlier one (sightChange: emptied, cut to its first lines, or written without its times moving).
    void checkSince(const SourceSight& earlier) const;
    // The values read so far through value and readText.
    qint64 valuesRead() const { return valuesRead_; }
    qint64 recordCount() const;       // exact at any time

    // The cursor: on the first record after open or setRecordSource (bof() and eof() both true when
    // the table has none). Moving past either end sets bof() or eof(); moves past them do nothing.
    void moveFirst();
    void moveLast();
    // To the record at position (0-based; -1 before the first, recordCount() after the last): a caller that
    // noted where records were finds them again. Moving forward a little reads on, as moveNext does.
    void moveTo(qint64 position);
    void moveNext();
    void movePrevious();
    bool bof() const;
    bool eof() const;
    qint64 position() const { return position_; }  // 0-based record, -1 before the first

private:
    const Table* table() const;

    QString path_;
    Kind kind_ = Kind::None;
    std::vector<Table> tables_;
    std::shared_ptr<const TextRecords> text_;  // a text file's
    QHash<QString, int> tableIndex_;
    int current_ = -1;
    qint64 position_ = -1;
    mutable qint64 valuesRead_ = 0;
    SourceSight sight_;
    std::function<void()> readHook_;
};

}  // namespace sources
