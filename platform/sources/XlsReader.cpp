#include "platform/sources/XlsReader.h"

#include "platform/sources/BiffCells.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <freexl.h>

namespace sources {
namespace {

// Closes the workbook whatever happens while it is read.
class FreeXlHandle {
public:
    ~FreeXlHandle() {
        if (h) freexl_close(h);
    }
    const void* h = nullptr;
};

[[noreturn]] void fail(SourceError::Reason reason, const QString& path, const QString& what) {
    throw SourceError(reason, path + u": " + what);
}

QVariant cellValue(const FreeXL_CellValue& cell) {
    switch (cell.type) {
    case FREEXL_CELL_INT: return QVariant(double(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return QVariant(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(cell.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE:
        return QVariant(QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd")));
    case FREEXL_CELL_DATETIME:
        return QVariant(QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case FREEXL_CELL_TIME:
        return QVariant(QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss")));
    default: return {};
    }
}

Table readSheet(const void* book, unsigned short index, const biff::TypedCells& typed, const QString& path) {
    const char* utf8Name = nullptr;
    if (freexl_get_worksheet_name(book, index, &utf8Name) != FREEXL_OK || freexl_select_active_worksheet(book, index) != FREEXL_OK)
        fail(SourceError::Reason::Damaged, path, QStringLiteral("ワークシートを読めません"));
    const QString sheet = QString::fromUtf8(utf8Name);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
        fail(SourceError::Reason::Damaged, path, QStringLiteral("ワークシートを読めません"));

    Table table;
    table.name = sheet + u'$';
    if (rows == 0 || columns == 0) {  // an empty sheet reads as one unnamed column holding one Null
        table.fieldNames = QStringList{QStringLiteral("F1")};
        table.values.emplace_back();
        return table;
    }
    auto value = [&](unsigned row, unsigned short column) {
        if (const QVariant* v = typed.find(sheet, row, column)) return *v;
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(book, row, column, &cell) != FREEXL_OK)
            fail(SourceError::Reason::Damaged, path, QStringLiteral("セルを読めません"));
        return cellValue(cell);
    };
    for (unsigned short c = 0; c < columns; ++c) {
        const QString name = valueText(value(0, c));
        table.fieldNames.append(name.isEmpty() ? u'F' + QString::number(c + 1) : name);
    }
    std::vector<QVariant> record(columns);
    for (unsigned r = 1; r < rows; ++r) {
        bool any = false;
        for (unsigned short c = 0; c < columns; ++c) {
            record[c] = value(r, c);
            any = any || !record[c].isNull();
        }
        if (any) table.values.insert(table.values.end(), record.begin(), record.end());  // wholly empty rows are skipped
    }
    return table;
}

}  // namespace

QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        if (t.time() == QTime(0, 0)) return t.date().toString(QStringLiteral("yyyy/MM/dd"));
        return t.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    }
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("H:mm:ss"));
    default: return value.toString();
    }
}

std::vector<Table> readWorkbook(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) fail(SourceError::Reason::Missing, path, QStringLiteral("ファイルがありません"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(SourceError::Reason::Unreadable, path, QStringLiteral("読み込めません (%1)").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();

    FreeXlHandle book;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &book.h);
    if (rc == FREEXL_FILE_NOT_FOUND) fail(SourceError::Reason::Unreadable, path, QStringLiteral("読み込めません"));
    if (rc != FREEXL_OK)
        fail(SourceError::Reason::Damaged, path, QStringLiteral("Excel 97-2003 のブックとして読めません (%1)").arg(rc));
    unsigned int protection = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK && protection == FREEXL_BIFF_OBFUSCATED)
        fail(SourceError::Reason::Encrypted, path, QStringLiteral("パスワードで保護されたブックです"));
    unsigned int sheets = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        fail(SourceError::Reason::Damaged, path, QStringLiteral("ワークシートを読めません"));

    const biff::TypedCells typed = biff::readTypedCells(bytes);
    std::vector<Table> tables;
    for (unsigned short s = 0; s < sheets; ++s) tables.push_back(readSheet(book.h, s, typed, path));
    return tables;
}

}  // namespace sources
