#include "lumaro/AddressList.h"

#include "platform/db/Error.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// "?, ?, …" for n bound values.
QString placeholders(qsizetype n) {
    QString out;
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) out += i ? u", ?"_s : u"?"_s;
    return out;
}

}  // namespace

void AddressList::open(const QString& connectionString) {
    c_.open(connectionString);
    refresh();
}

void AddressList::close() {
    c_.close();
    setRecordSource(QString());
    refresh();
}

void AddressList::setRecordSource(const QString& sql) {
    sql_ = sql;
    unsorted_.clear();
    ordered_.clear();
    // Only the main window's own header order is read by key; its text always ends the statement.
    static const QRegularExpression headerOrder(u"^(.*) ORDER BY A\\.\\[\\w+\\]( desc)?$"_s,
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = headerOrder.match(sql);
    if (!m.hasMatch()) return;
    unsorted_ = m.captured(1);
    ordered_ = sql + u", I.ADDRESS_NO"_s;
}

void AddressList::forgetPages() {
    pages_.clear();
    recent_.clear();
}

void AddressList::refresh() {
    rows_ = -1;
    forgetPages();
    keys_.clear();
    keysRead_ = false;
    columns_.clear();
    if (!c_.isOpen() || sql_.isEmpty()) return;
    // The columns come from the statement itself, without reading a row.
    db::Recordset rs = c_.query(sql_ + u" LIMIT 0"_s);
    for (int i = 0; i < rs.fieldCount(); ++i) columns_ << rs.fieldName(i);
}

int AddressList::rowCount() const {
    if (rows_ < 0) {
        rows_ = 0;
        // The order changes nothing in the count, so it is left out.
        if (c_.isOpen() && !sql_.isEmpty())
            rows_ = c_.scalar(u"SELECT COUNT(*) FROM ("_s + (sorted() ? unsorted_ : sql_) + u")"_s).toInt();
    }
    return rows_;
}

int AddressList::columnCount() const { return static_cast<int>(columns_.size()); }

QString AddressList::columnName(int column) const { return columns_.value(column); }

const QList<int>& AddressList::keys() const {
    if (!keysRead_) {
        // Wrapped, the engine sorts only the number and the order's column, not whole rows.
        for (db::Recordset rs = c_.query(u"SELECT ADDRESS_NO FROM ("_s + ordered_ + u")"_s); !rs.eof(); rs.moveNext())
            keys_ << rs.value(0).toInt();
        keysRead_ = true;
    }
    return keys_;
}

QList<QVariantList> AddressList::readByNumber(const QList<int>& numbers) const {
    if (numbers.isEmpty()) return {};
    QHash<int, qsizetype> at;
    at.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i) at.insert(numbers[i], i);
    db::Params params(numbers.begin(), numbers.end());
    // A row gone since the numbers were read stays empty until the next refresh.
    QList<QVariantList> rows(numbers.size());
    for (db::Recordset rs = c_.query(u"SELECT * FROM ("_s + unsorted_ + u") WHERE ADDRESS_NO IN ("_s +
                                         placeholders(numbers.size()) + u")"_s,
                                     params);
         !rs.eof(); rs.moveNext()) {
        QVariantList values;
        values.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
        const auto it = at.constFind(values.value(0).toInt());
        if (it != at.cend()) rows[*it] = values;
    }
    return rows;
}

QList<QVariantList> AddressList::readPage(int page) const {
    if (sorted() && (page > 0 || keysRead_)) return readByNumber(keys().mid(page * kPageRows, kPageRows));
    // The first page of a sorted source needs no full sort; with the ties broken it is the same rows.
    QList<QVariantList> rows;
    rows.reserve(kPageRows);
    for (db::Recordset rs = c_.query((sorted() ? ordered_ : sql_) + u" LIMIT ? OFFSET ?"_s, {kPageRows, page * kPageRows});
         !rs.eof(); rs.moveNext()) {
        QVariantList values;
        values.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) values << rs.value(i);
        rows << values;
    }
    return rows;
}

const QVariantList& AddressList::rowAt(int row) const {
    static const QVariantList none;
    const int page = row / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        QList<QVariantList> rows = readPage(page);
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

int AddressList::addressNo(int row) const {
    if (sorted() && keysRead_) return keys().value(row);
    return value(row, 0).toInt();
}

QList<int> AddressList::addressNos(const QList<int>& rows) const {
    QList<int> out;
    if (rows.isEmpty() || !c_.isOpen() || sql_.isEmpty()) return out;
    out.reserve(rows.size());
    if (sorted()) {
        for (int row : rows)
            if (row >= 0 && row < keys().size()) out << keys().at(row);
        return out;
    }
    // One pass over the rows from the first to the last asked for, reading only the numbers.
    const int first = rows.front();
    qsizetype next = 0;
    int row = first;
    for (db::Recordset rs = c_.query(sql_ + u" LIMIT ? OFFSET ?"_s, {rows.back() - first + 1, first});
         !rs.eof() && next < rows.size(); rs.moveNext(), ++row) {
        if (rows[next] != row) continue;
        out << rs.value(0).toInt();
        ++next;
    }
    return out;
}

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

void AddressList::setMarks(const QList<int>& rows, bool mark) {
    const QList<int> numbers = addressNos(rows);
    db::Transaction t(c_);
    for (int number : numbers) c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO = ?"_s, {mark, number});
    t.commit();
    forgetPages();
}

void AddressList::setAllMarks(bool mark) {
    // The first ADDRESS_NO of the listed rows is ADDRESS_INFO's.
    c_.execute(u"UPDATE ADDRESS_INFO SET MARK = ? WHERE ADDRESS_NO IN (SELECT ADDRESS_NO FROM ("_s + sql_ + u"))"_s,
               {mark});
    forgetPages();
}
