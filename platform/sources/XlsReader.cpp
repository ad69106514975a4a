#include "platform/sources/XlsReader.h"

#include "platform/sources/BiffBook.h"
#include "platform/sources/SourceFile.h"
#include "platform/text/DateText.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QStringView>
#include <QTime>

#include <exception>

namespace sources {
namespace {

[[noreturn]] void fail(SourceError::Reason reason, const QString& path, const QString& what) {
    throw SourceError(reason, path + u": " + what);
}

// The fields and records are found from the cells held (none Null): the used range a sheet claims may be
// far larger than what it holds, and a sheet that holds nothing (however wide it claims to be) reads as
// one unnamed column holding one Null.
Table tableOf(biff::Sheet& sheet) {
    Table table;
    table.name = sheet.name + u'$';
    const std::vector<SheetCell>& cells = sheet.cells;
    if (cells.empty()) {
        table.sheetRecords.push_back(0);
        return table;
    }
    // The records are the rows below the first that hold a value.
    quint32 lastColumn = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
        const quint32 row = cells[k].key >> 16;
        lastColumn = std::max(lastColumn, cells[k].key & 0xFFFFu);
        if (row > 0 && (k == 0 || cells[k - 1].key >> 16 != row)) table.sheetRecords.push_back(quint32(k));
    }
    table.sheetFields = qsizetype(lastColumn) + 1;
    table.sheetCells = std::move(sheet.cells);
    return table;
}

// A date as toString("yyyy/MM/dd") writes it, without the locale's machinery, which a large sheet of
// dates would spend much of its reading in; years text::dateText does not write are left to Qt.
QString dateText(const QDate& date) {
    QString out = text::dateText(date);
    return out.isEmpty() && date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : out;
}

}  // namespace

QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return dateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        if (t.time() == QTime(0, 0)) return dateText(t.date());
        return t.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    }
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("H:mm:ss"));
    default: return value.toString();
    }
}

namespace {

std::vector<Table> tablesOf(const QString& path, biff::Book book) {
    if (book.problem == biff::Book::Problem::Encrypted)
        fail(SourceError::Reason::Encrypted, path, QStringLiteral("パスワードで保護されたブックです"));
    if (book.problem != biff::Book::Problem::None)
        fail(SourceError::Reason::Damaged, path, QStringLiteral("Excel 97-2003 のブックとして読めません"));
    // Callers find a sheet by its name: of two sheets with one name, one would be read twice and the other
    // never. Excel never writes such a book, so it is damaged.
    QSet<QStringView> names;
    names.reserve(qsizetype(book.sheets.size()));
    for (const biff::Sheet& sheet : book.sheets) {
        const qsizetype before = names.size();
        names.insert(sheet.name);
        if (names.size() == before)
            fail(SourceError::Reason::Damaged, path, QStringLiteral("シート名「%1」が複数のシートに付いています").arg(sheet.name));
    }
    std::vector<Table> tables;
    tables.reserve(book.sheets.size());  // a book may hold hundreds of thousands of sheets
    for (biff::Sheet& sheet : book.sheets) tables.push_back(tableOf(sheet));
    return tables;
}

}  // namespace

std::vector<Table> readWorkbook(const QString& path, const std::function<void()>& read, SourceSight* seen) {
    WholeSourceFile file(path);
    if (seen) {
        seen->state = file.state();
        seen->sum = file.sum();
    }
    if (read) read();
    // Bytes that make no workbook, from a file written since its read began (a save cuts it to nothing, then
    // writes it), are of a save still going on: the file changed, it is not damaged.
    try {
        return tablesOf(path, biff::readBook(file.takeBytes()));
    } catch (const SourceError& e) {
        if (e.reason() != SourceError::Reason::Changed) file.refuseIfChanged();
        throw;
    } catch (const std::exception&) {  // bytes of no one version may ask for any size
        file.refuseIfChanged();
        throw;
    }
}

}  // namespace sources
