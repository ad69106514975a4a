#pragma once

#include "platform/forms/MessageBox.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

// Where the rows of an export or of a saved list go: comma-separated text or the first worksheet of a
// workbook. Either way nothing appears at the path until the file is complete (StagedFile).
namespace xfer {

// A cell as the text file writes it: text as it stands, a number in plain decimal form (no exponent, no
// digit grouping, an integer without a decimal point), a date as yyyy/MM/dd (with " HH:mm:ss" when it
// has a time of day), a Boolean as True or False, nothing for an empty cell.
QString cellText(const QVariant& cell);
QString plainDecimal(double value);

// The values a text file holds with characters CP932 lacks, each written as "?" (a workbook has none).
struct LostCharacters {
    qint64 values = 0;
    QString first;  // the first such value as it stands
};

class TableOutput {
public:
    virtual ~TableOutput() = default;
    // Adds the next row (a line of the file, the next row of the worksheet). False, with error(), when it
    // cannot be written.
    virtual bool addRow(const QVariantList& cells) = 0;
    // Completes the file and puts it at its path. False, with error(): nothing is left at the path.
    virtual bool finish() = 0;
    // Drops what was written (also done when destroyed unfinished).
    virtual void abandon() = 0;
    const QString& error() const { return error_; }
    const LostCharacters& lost() const { return lost_; }

protected:
    QString error_;
    LostCharacters lost_;
};

struct OpenedOutput {
    std::unique_ptr<TableOutput> output;
    QString failure;  // the message for the user when output is null
};

// Opens the output for path.
// Text: comma-separated lines (RFC 4180, sources::appendCsvRecord: a cell holding a comma, a double quote,
// CR or LF between double quotes, its quotes doubled), each row's cells as cellText writes them (a QByteArray
// is text in UTF-8, as the book stores it, and is written without a pass through UTF-16), each line
// ended by CR LF; in CP932, characters it lacks written as "?" and the values holding them counted (lost()).
// Workbook: cells keep their type (a QString is text, an empty one an empty cell; a double a number; a
// QDate or QDateTime a date; a bool a Boolean; an invalid QVariant an empty cell), rows go to the
// workbook in blocks, the worksheet is named "アドレス" and the workbook stored as Excel 97-2003.
// The failure names the path and the reason (the folder takes no file; no spreadsheet application).
OpenedOutput openOutput(const QString& path, bool workbook);

// An Excel 97-2003 worksheet holds 65,536 rows: more are refused before anything is written, never cut.
constexpr qint64 kWorkbookMaxRows = 65536;
QString workbookTooLongText(qint64 rows);

// The message of a file that could not be written.
QString writeFailureText(const QString& path, const QString& reason);
// The end message of a file written.
QString writtenText(const QString& path);

// What a writer (an export, a list save) reports to its window.
struct WriteCallbacks {
    std::function<void(const QString& path, qint64 maximum)> started;  // the file and its number of records
    std::function<void(qint64 record)> progress;                      // the record being written (from 1)
    // A message box; returns the button pressed.
    std::function<forms::Answer(const QString& text, forms::Buttons buttons, forms::Icon icon)> message;
    std::function<void()> serve;  // lets the window repaint (called per record: the window spaces it out)
};

// Before a text file holding values with characters CP932 lacks is put at its path: asks whether to go
// on, naming their number and the first of them. True to go on (also when there are none).
bool acceptLostCharacters(const TableOutput& out, const WriteCallbacks& callbacks);

enum class WriteOutcome {
    Written,    // the file is at its path
    Empty,      // nothing to write: no file
    Cancelled,  // the user stopped it: no file
    Failed,     // reported to the user: no file
};

}  // namespace xfer
