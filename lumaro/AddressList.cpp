#include "AddressList.h"

#include "Error.h"

using namespace Qt::StringLiterals;

void AddressList::open(const QString& connectionString) {
    c_.open(connectionString);
    refresh();
}

void AddressList::close() {
    c_.close();
    sql_.clear();
    refresh();
}

void AddressList::setRecordSource(const QString& sql) { sql_ = sql; }

void AddressList::refresh() {
    rows_ = -1;
    pages_.clear();
    recent_.clear();
    columns_.clear();
    if (!c_.isOpen() || sql_.isEmpty()) return;
    // The columns come from the statement itself, without reading a row.
    db::Recordset rs = c_.query(sql_ + u" LIMIT 0"_s);
    for (int i = 0; i < rs.fieldCount(); ++i) columns_ << rs.fieldName(i);
}

int AddressList::rowCount() const {
    if (rows_ < 0) {
        rows_ = 0;
        if (c_.isOpen() && !sql_.isEmpty())
            rows_ = c_.scalar(u"SELECT COUNT(*) FROM ("_s + sql_ + u")"_s).toInt();
    }
    return rows_;
}

int AddressList::columnCount() const { return static_cast<int>(columns_.size()); }

QString AddressList::columnName(int column) const { return columns_.value(column); }

const QVariantList& AddressList::rowAt(int row) const {
    static const QVariantList none;
    const int page = row / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        QList<QVariantList> rows;
        rows.reserve(kPageRows);
        for (db::Recordset rs = c_.query(sql_ + u" LIMIT ? OFFSET ?"_s, {kPageRows, page * kPageRows}); !rs.eof();
             rs.moveNext()) {
            QVariantList values;
            values.reserve(rs.fieldCount());
            for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
            rows << values;
        }
        if (pages_.size() >= kPagesKept) pages_.remove(recent_.takeFirst());
        it = pages_.insert(page, rows);
    } else {
        recent_.removeOne(page);
    }
    recent_ << page;
    const qsizetype at = row % kPageRows;
    return at < it->size() ? it->at(at) : none;
}

QVariant AddressList::value(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    return rowAt(row).value(column);
}

int AddressList::addressNo(int row) const { return value(row, 0).toInt(); }

bool AddressList::setValue(int row, int column, const QVariant& value) {
    if (columnName(column).compare(u"MARK"_s, Qt::CaseInsensitive) != 0) return false;
    try {
        c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO = ?"_s, {value.toBool(), addressNo(row)});
    } catch (const db::Error&) {
        return false;
    }
    pages_.remove(row / kPageRows);
    recent_.removeOne(row / kPageRows);
    return true;
}

void AddressList::setAllMarks(bool mark) {
    // The first ADDRESS_NO of the listed rows is ADDRESS_INFO's.
    c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO IN (SELECT ADDRESS_NO FROM ("_s + sql_ + u"))"_s,
               {mark});
    pages_.clear();
    recent_.clear();
}
