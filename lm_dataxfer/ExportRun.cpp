/*
 * Runs an export in two stages. prepareColumns reads the FIELD table once and turns each mapping
 * row's field ids into places in a single select list, reusing a place when several columns name
 * the same field. run then counts the selection, builds the SELECT from that list and the bound
 * condition, and opens the output. write walks the recordset, types each value by its field's ATTR
 * and joins multi-field columns before adding a row. columns_, selectIds_ and selectTypes_ are
 * filled only by prepareColumns and must be ready before write runs, and the RecordCount set by
 * run caps how many rows write adds.
 */
#include "lm_dataxfer/ExportRun.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basSqlField.h"
#include "lm_dataxfer/MappingOps.h"
#include "platform/db/Connection.h"
#include "platform/db/DateValue.h"
#include "platform/db/Error.h"
#include "platform/text/DateText.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace xfer {
namespace {

// Shown with an information icon when the selection counts no address; the run then ends Empty
// without opening any output.
const QString kNoData = u"データがない"_s;

// A stored date (yyyy/MM/dd, or with " HH:mm:ss") as a date, or a date and time when it has a time of
// day. Read by hand: the date-only values, nearly all of them, need no time zone look-up.
QVariant storedDateValue(const QString& text) {
    // Ten characters is the date-only form, e.g. "2005/01/31", parsed straight to a QDate; a text
    // that fails to parse falls through to the general reader.
    if (text.size() == 10) {
        const QDate d = text::parseDateText(text);
        if (d.isValid()) return d;
    }
    const QDateTime at = db::readStoredDate(text);
    // Text that reads as no date is passed on as the text itself, so the cell is not left empty.
    if (!at.isValid()) return text;
    // A value at midnight, e.g. "2005/01/31 00:00:00", is written as the bare date, like the
    // ten-character form.
    if (at.time() == QTime(0, 0)) return at.date();
    return at;
}

}  // namespace

// The comparison is exact and case-sensitive; T, M, an empty ATTR and anything else all count as
// text.
ExportRun::FieldType ExportRun::typeOf(const QString& attr) {
    if (attr == u"N"_s) return FieldType::Number;
    if (attr == u"D"_s) return FieldType::Date;
    if (attr == u"B"_s) return FieldType::Boolean;
    return FieldType::Text;
}

// A stored value typed by its field's ATTR; Null stays invalid.
QVariant ExportRun::typedValue(QVariant stored, FieldType type) {
    if (stored.isNull()) return {};
    switch (type) {
        case FieldType::Number:
            // Only numeric variant types become a double; a number held as text, e.g. "12", stays
            // a string.
            if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int ||
                stored.typeId() == QMetaType::LongLong)
                return stored.toDouble();
            return stored.toString();  // the book holds only numbers there; anything else stays as it reads
        case FieldType::Date:
            return storedDateValue(stored.toString());
        case FieldType::Boolean:
            return stored.toBool();
        case FieldType::Text:
            break;
    }
    // Text fields keep a string as it is and turn any other type into its string form.
    if (stored.typeId() == QMetaType::QString) return stored;
    return stored.toString();
}

ExportRun::ExportRun(db::Connection& book, RunJob job, WriteCallbacks callbacks)
    : book_(book), job_(std::move(job)), callbacks_(std::move(callbacks)) {}

// The test looks anywhere in the upper-cased path, so "a.xls", "A.XLSX" and "b.xls.csv" all count
// as workbooks.
bool ExportRun::isWorkbookPath(const QString& path) { return path.toUpper().contains(u".XLS"_s); }

// Always returns Failed, so callers can end with return fail(...); the message is shown only when
// a message callback is set.
WriteOutcome ExportRun::fail(const QString& message) {
    if (callbacks_.message) callbacks_.message(message, forms::Buttons::Ok, forms::Icon::Exclamation);
    return WriteOutcome::Failed;
}

bool ExportRun::prepareColumns() {
    // The book's fields by upper-cased id; only names that can stand as columns.
    QHash<QString, std::pair<QString, QString>> fields;
    // Ids refused by basSqlField::IsColumnName stay out of the table, so a mapping that names one
    // is reported as unknown below.
    for (db::Recordset rs = book_.query(u"SELECT FIELD_ID, ATTR FROM FIELD"_s); !rs.eof(); rs.moveNext()) {
        const QString id = rs.text(u"FIELD_ID"_s);
        if (basSqlField::IsColumnName(id)) fields.insert(id.toUpper(), {id, rs.text(u"ATTR"_s)});
    }
    QStringList unknown;
    QHash<QString, int> placeOf;
    for (const MappingRow& row : job_.mapping) {
        const QStringList ids = rowIds(row);
        if (ids.isEmpty()) continue;
        Column column{row.names, {}};
        for (const QString& id : ids) {
            const auto field = fields.constFind(id.toUpper());
            // Unknown ids are collected rather than failing at once, so the message lists every
            // one of them.
            if (field == fields.cend()) {
                unknown << id;
                continue;
            }
            // Each field is selected once. A second column naming the same id, in any case, reuses
            // the first place: for columns A and B+A the select list is A, B and the places are
            // {0} and {1, 0}.
            auto place = placeOf.constFind(id.toUpper());
            if (place == placeOf.cend()) {
                place = placeOf.insert(id.toUpper(), int(selectIds_.size()));
                // The SQL uses the book's own spelling of the id, not the mapping's.
                selectIds_ << field->first;
                selectTypes_.push_back(typeOf(field->second));
            }
            column.fields.push_back(*place);
        }
        columns_.push_back(std::move(column));
    }
    // Unknown fields are reported before the mapping check, and either failure ends the run before
    // ADDRESS is read.
    if (!unknown.isEmpty()) {
        fail(unknownFieldsMessage(unknown));
        return false;
    }
    if (const QString refusal = exportMappingCheckMessage(job_.mapping); !refusal.isEmpty()) {
        fail(refusal);
        return false;
    }
    return true;
}

WriteOutcome ExportRun::run() {
    basCommon::BoundConditionPart where;
    QString select;
    try {
        // A failed preparation has already shown its message, so this only returns Failed.
        if (!prepareColumns()) return WriteOutcome::Failed;
        where = basCommon::MakeBoundTargetPart(book_, job_.exportCondition.condNo, job_.exportCondition.selectMode,
                                               basCommon::MarkColumn::InfoSubselect);
        // The count uses the same WHERE text and parameters as the later SELECT, so both see one
        // selection. The count sizes the progress and the workbook row check.
        RecordCount = book_.scalar(u"SELECT COUNT(*) FROM ADDRESS "_s + where.text, where.params).toLongLong();
    } catch (const db::Error& e) {
        return fail(u"アドレスを読み込めませんでした。\n%1"_s.arg(e.message()));
    }
    if (RecordCount == 0) {
        if (callbacks_.message) callbacks_.message(kNoData, forms::Buttons::Ok, forms::Icon::Information);
        return WriteOutcome::Empty;
    }
    QStringList quoted;
    // Double quotes make each id a quoted identifier in the SQL.
    for (const QString& id : selectIds_) quoted << u'"' + id + u'"';
    select = u"SELECT "_s + quoted.join(u", "_s) + u" FROM ADDRESS "_s + where.text + u" ORDER BY ADDRESS_NO"_s;

    const QString& path = job_.exportPath;
    const bool workbook = isWorkbookPath(path);
    // The header line counts as a row. With a header, a selection of exactly kWorkbookMaxRows
    // addresses is one row too many and is refused before any output is opened.
    if (workbook && RecordCount + (job_.showHeader ? 1 : 0) > kWorkbookMaxRows)
        return fail(workbookTooLongText(RecordCount + (job_.showHeader ? 1 : 0)));
    if (callbacks_.started) callbacks_.started(path, RecordCount);
    OpenedOutput opened = openOutput(path, workbook);
    if (!opened.output) return fail(opened.failure);
    TableOutput& out = *opened.output;
    if (job_.showHeader) {
        QVariantList titles;
        for (const Column& c : columns_)
            titles << (workbook ? c.title : u'\'' + QString(c.title).replace(u',', u' ') + u'\'');
        if (!out.addRow(titles)) return fail(writeFailureText(path, out.error()));
    }
    const WriteOutcome written = write(out, select, where.params, workbook);
    // Any outcome other than Written has already been told by write and is passed on as it is.
    if (written != WriteOutcome::Written) return written;
    // Asked only once every row is in the output, so the question covers the whole file; Cancel
    // abandons the output.
    if (!acceptLostCharacters(out, callbacks_)) {
        out.abandon();
        return WriteOutcome::Cancelled;
    }
    // finish is the step that can still fail after every row was added; its failure is reported
    // like a write failure.
    if (!out.finish()) return fail(writeFailureText(path, out.error()));
    if (callbacks_.message)
        callbacks_.message(writtenText(path), forms::Buttons::Ok, forms::Icon::Information);
    return WriteOutcome::Written;
}

WriteOutcome ExportRun::write(TableOutput& out, const QString& select, const QVariantList& params, bool workbook) {
    try {
        db::Recordset rs = book_.query(select, params);
        // One slot per select place, reused for every record.
        std::vector<QVariant> values(size_t(selectIds_.size()));
        QVariantList cells;
        // Stops at RecordCount or at the end of the recordset, whichever comes first, so progress
        // never goes past the count shown at the start.
        for (qint64 j = 0; j < RecordCount && !rs.eof(); ++j) {
            if (callbacks_.progress) callbacks_.progress(j + 1);
            if (callbacks_.serve) callbacks_.serve();
            for (qsizetype f = 0; f < selectIds_.size(); ++f) {
                // A text file takes stored text as it is stored (UTF-8), without a pass through UTF-16.
                if (!workbook && selectTypes_[size_t(f)] == FieldType::Text) {
                    // A Null stored text gives a null view and falls through to typedValue, which
                    // turns it into an empty value.
                    if (const QByteArrayView stored = rs.storedText(int(f)); !stored.isNull()) {
                        values[size_t(f)] = QByteArray(stored.data(), stored.size());
                        continue;
                    }
                }
                values[size_t(f)] = typedValue(rs.value(int(f)), selectTypes_[size_t(f)]);
            }
            cells.clear();
            for (const Column& c : columns_) {
                QVariant cell;
                // A one-field column passes its typed value on unchanged, so numbers and dates
                // keep their types.
                if (c.fields.size() == 1) {
                    cell = values[size_t(c.fields.front())];
                } else {
                    QString joined;
                    for (size_t k = 0; k < c.fields.size(); ++k) {
                        if (k) joined += u' ';
                        // Joining makes every part text through cellText, so a column of several
                        // fields is never a number or date cell.
                        joined += cellText(values[size_t(c.fields[k])]);
                    }
                    cell = joined;
                }
                cells.append(std::move(cell));
            }
            if (!out.addRow(cells)) return fail(writeFailureText(job_.exportPath, out.error()));
            rs.moveNext();
        }
    } catch (const db::Error& e) {
        // A database error in the middle of reading abandons the output, so no partly written file
        // is left at the path.
        out.abandon();
        return fail(u"アドレスを読み込めませんでした。\n%1"_s.arg(e.message()));
    }
    return WriteOutcome::Written;
}

}  // namespace xfer
