#pragma once

#include "lm_dataxfer/RunStart.h"
#include "lm_dataxfer/TableOutput.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace xfer {

// An export without a window: the addresses of the job's selection (a condition set and a mark mode),
// in ascending ADDRESS_NO, one output column per mapping row, written to the job's file as
// comma-separated text or, when the path holds ".XLS" in any case, as a workbook.
//
// Each field is read on its own (only fields of the book, double-quoted) and its value typed by the
// field's ATTR: N a number, D a date (with its time when it has one), B a Boolean, T and M text; Null is
// empty. A column of several fields is their texts joined by one blank, so a Null field leaves ""
// ("A " for A and Null). Values go to the file as they are: the text file quotes what needs it (RFC 4180),
// a workbook cell holds the value itself. A text file holding characters CP932 lacks asks, before it is
// put at its path, whether to go on with them written as "?" (acceptLostCharacters).
// The header line, when asked for, holds each column's title (its field names joined by ","): in a text
// file between single quotes with every "," made a blank; in a workbook unchanged.
//
// Every outcome but Written leaves no file at the path; each is told to the user through the callbacks
// ("データがない", a cancelled question, a failure naming its reason, the end message).
class ExportRun {
public:
    // book must be open and outlive the run.
    ExportRun(db::Connection& book, RunJob job, WriteCallbacks callbacks);

    // export_address_data.
    WriteOutcome run();

    // The addresses selected.
    qint64 RecordCount = 0;

    static bool isWorkbookPath(const QString& path);

private:
    enum class FieldType { Text, Number, Date, Boolean };
    static FieldType typeOf(const QString& attr);
    static QVariant typedValue(QVariant stored, FieldType type);

    struct Column {
        QString title;
        std::vector<int> fields;  // places in the select list
    };
    // False (with the message shown) when a column names no field of the book, or none is mapped.
    bool prepareColumns();
    WriteOutcome write(TableOutput& out, const QString& select, const QVariantList& params, bool workbook);
    WriteOutcome fail(const QString& message);

    db::Connection& book_;
    const RunJob job_;
    const WriteCallbacks callbacks_;
    std::vector<Column> columns_;
    QStringList selectIds_;   // the fields read, each once, as the book names them
    std::vector<FieldType> selectTypes_;  // by their ATTR
};

}  // namespace xfer
