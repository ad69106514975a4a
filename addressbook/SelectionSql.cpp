/*
 * Turns a stored condition set (the SELECT_COND rows of one SELECT_NO) and a mark mode into the
 * SQL of an address selection. walkConditions reads the rows in SNO order, checks each FIELD_ID
 * against the book's fields, builds one test per row through rowTest and a ValueWriter, and joins
 * adjacent rows of one field with " or " and the groups with " and ". The ValueWriter picks the
 * form: values quoted into the text for MakeConditionPart, MakeListSql and MakeTargetSql, or '?'
 * with bound params for the Bound forms. The list and target builders then add the mark test, and
 * their connection-string overloads open a connection only when a set has to be read.
 */
#include "addressbook/SelectionSql.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlField.h"
#include "platform/db/Connection.h"
#include "platform/db/DateValue.h"
#include "platform/db/Error.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace basCommon {

// The constants the header names, one of each in the process.
const QString kNoTarget = QStringLiteral("対象レコードが存在しません");

namespace {

// The grid starts from ADDRESS_INFO, so an info row with no ADDRESS row still appears, with A's
// columns Null.
const QString kListFrom = u"FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO"_s;
const QString kUnmarked = u"ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = FALSE )"_s;
const QString kMarked = u"ADDRESS_NO IN ( SELECT ADDRESS_NO FROM ADDRESS_INFO WHERE MARK = TRUE )"_s;

// The ids stand unquoted in the text that every library receives, so only the book's own fields pass.
QString checkedFieldId(const QString& id, const QSet<QString>& known) {
    // Throwing here stops a condition naming a field the book lacks before its id is pasted into
    // the text.
    if (!basSqlField::IsBookField(known, id)) throw db::Error(u"条件の項目がありません: "_s + id);
    return id;
}

// How the part writes its values: quoted into the text (the text crosses libraries), or as '?' with the
// value bound (the engine's own statements). The bound form also leaves out what tests nothing.
struct ValueWriter {
    // False writes literals into the text; true writes '?' and collects the values in params, in
    // the order they appear in the text.
    bool bind = false;
    db::Params params;

    QString text(const QString& before, const QString& value, const QString& after) {
        // Only the value is escaped; before and after are '%' or empty. For method 2 and value
        // "Ab", the literal form gives 'Ab%' and the bound form binds "Ab%".
        if (!bind) return u"'"_s + before + EscapeQuote(value) + after + u"'"_s;
        params << QString(before + value + after);
        return u"?"_s;
    }
    QString date(const db::Recordset& row, const QString& column) {
        const QString text = GetFieldText(row, column);
        // The date is checked in both forms, so a stored text that is no date throws rather than
        // reaching the engine; the literal form writes it between '#' marks.
        if (!db::readStoredDate(text).isValid()) throw db::Error(u"条件の日付が正しくありません: "_s + text);
        if (!bind) return u"#"_s + text + u"#"_s;
        params << text;
        return u"?"_s;
    }
    QString number(const db::Recordset& row, const QString& column) {
        const QVariant v = row.value(column);
        bool ok = false;
        const double d = v.toDouble(&ok);
        // A value held as a string is refused even when it converts, as are NaN and infinities, so
        // the literal text and the bound double always name the same number.
        if (!ok || !std::isfinite(d) || v.typeId() == QMetaType::QString)
            throw db::Error(u"条件の数値が正しくありません: "_s + GetFieldText(row, column));
        if (!bind) return GetFieldText(row, column);
        params << d;
        return u"?"_s;
    }
    // The comparison of a bound's method ("1" inclusive, "2" exclusive); "" when the bound tests nothing.
    QString op(const QString& method, const QString& inclusive, const QString& exclusive) const {
        // Method "2" gives the strict comparison and "1" the inclusive one. Any other method is
        // inclusive in the literal form but gives "" in the bound form, which makes bounds leave
        // that side out.
        if (method == u"2"_s) return exclusive;
        if (method == u"1"_s || !bind) return inclusive;
        return {};
    }
};

using Literal = QString (ValueWriter::*)(const db::Recordset&, const QString&);

// One bound pair of a date or number row: "F >= a and F < b", either side optional.
QString bounds(ValueWriter& w, const db::Recordset& row, const QString& field, const QString& prefix, Literal literal) {
    QString out;
    const QString from = prefix + u"_F_VAL"_s, to = prefix + u"_T_VAL"_s;
    const QString fromOp = w.op(GetFieldText(row, prefix + u"_F_METHOD"_s), u" >= "_s, u" > "_s);
    const QString toOp = w.op(GetFieldText(row, prefix + u"_T_METHOD"_s), u" <= "_s, u" < "_s);
    // A side is written only when its value text is non-empty and its operator is too. N_F_VAL 10
    // with method "1" and N_T_VAL 20 with method "2" give "F >= 10 and F < 20"; with only the
    // upper bound this is "F < 20", with no " and ".
    const bool hasFrom = !GetFieldText(row, from).isEmpty() && !fromOp.isEmpty();
    if (hasFrom) out += field + fromOp + (w.*literal)(row, from);
    if (!GetFieldText(row, to).isEmpty() && !toOp.isEmpty()) {
        if (hasFrom) out += u" and "_s;
        out += field + toOp + (w.*literal)(row, to);
    }
    return out;
}

QString textTest(ValueWriter& w, const db::Recordset& row, const QString& field) {
    const QString method = GetFieldText(row, u"S_METHOD"_s);
    const QString value = GetFieldText(row, u"S_VAL"_s);
    // SQL text cannot carry a NUL; the bound form refuses it too, so that the list and a send's targets
    // never differ.
    if (value.contains(QChar(u'\0')) && (method == u"1"_s || method == u"2"_s || method == u"3"_s))
        throw db::Error(u"条件の比較値に NUL 文字があります: "_s + field);
    // Method 1 matches anywhere ('%v%'), method 2 matches the start ('v%') and method 3 matches
    // exactly.
    if (method == u"1"_s) return field + u" LIKE "_s + w.text(u"%"_s, value, u"%"_s);
    if (method == u"2"_s) return field + u" LIKE "_s + w.text({}, value, u"%"_s);
    if (method == u"3"_s) return field + u" = "_s + w.text({}, value, {});
    // For any other method, the literal form writes the bare field name as the test; the bound
    // form returns "", so the row is dropped.
    return w.bind ? QString() : field;
}

QString rowTest(ValueWriter& w, const db::Recordset& row, const QString& field) {
    const QString type = GetFieldText(row, u"USE_TYPE"_s);
    if (type == u"S"_s) return textTest(w, row, field);
    if (type == u"D"_s) return bounds(w, row, field, u"D"_s, &ValueWriter::date);
    if (type == u"N"_s) return bounds(w, row, field, u"N"_s, &ValueWriter::number);
    // A yes/no test is written as TRUE or FALSE in both forms and binds no param.
    if (type == u"B"_s) return field + u" = "_s + (row.value(u"B_VAL"_s).toBool() ? u"TRUE"_s : u"FALSE"_s);
    return {};
}

QString markFilter(int markMode) {
    if (markMode == 1) return kUnmarked;
    if (markMode == 2) return kMarked;
    return {};
}

// Adjacent rows of one field are alternatives in one group; groups are joined by " ) and ".
ConditionPart walkConditions(db::Connection& c, int selectNo, ValueWriter& w) {
    ConditionPart part;
    // The SNO order makes rows of one field adjacent, which the grouping below relies on.
    db::Recordset rows = c.query(u"SELECT * FROM SELECT_COND WHERE SELECT_NO = ? ORDER BY SNO"_s, {selectNo});
    // A set with no rows returns an empty, unopened part before the field list is read.
    if (rows.eof()) return part;
    const QSet<QString> known = basSqlField::FieldIdSet(c);
    QList<QStringList> groups;
    QString previous;
    for (; !rows.eof(); rows.moveNext()) {
        const QString field = checkedFieldId(GetFieldText(rows, u"FIELD_ID"_s), known);
        // The isEmpty check makes the first row open a group even though previous starts out
        // empty.
        if (field != previous || groups.isEmpty()) groups.append(QStringList());
        previous = field;
        const QString test = rowTest(w, rows, field);
        // The literal form keeps each row's test, even an empty one. The bound form drops empty
        // tests, so a group can stay empty and is then skipped below.
        if (!test.isEmpty() || !w.bind) groups.last() << test;
    }
    QStringList written;
    for (const QStringList& tests : groups)
        if (!tests.isEmpty()) written << u" ( "_s + tests.join(u" or "_s);
    if (written.isEmpty()) return part;
    // Groups [NAME LIKE '%a%', NAME = 'b'] and [CITY = 'c'] give "WHERE  ( NAME LIKE '%a%' or NAME
    // = 'b' ) and  ( CITY = 'c' ) ".
    part.text = u"WHERE "_s + written.join(u" ) and "_s) + u" ) "_s;
    part.opened = true;
    return part;
}

}  // namespace

ConditionPart MakeConditionPart(db::Connection& c, int selectNo) {
    ValueWriter literal;
    return walkConditions(c, selectNo, literal);
}

BoundConditionPart MakeBoundConditionPart(db::Connection& c, int selectNo) {
    ValueWriter bound;
    bound.bind = true;
    const ConditionPart part = walkConditions(c, selectNo, bound);
    // Params go out only with an opened part, so the text and its '?' count stay in step.
    return {part.text, part.opened ? bound.params : db::Params(), part.opened};
}

BoundConditionPart MakeBoundTargetPart(db::Connection& c, int selectNo, int markMode, MarkColumn mark) {
    BoundConditionPart part;
    if (selectNo != 0) part = MakeBoundConditionPart(c, selectNo);
    // testsAddress is taken before any mark test is added, so it tells whether the set itself
    // wrote anything.
    part.testsAddress = part.opened;
    QString test;
    if (mark == MarkColumn::JoinedInfo)
        test = markMode == 1 ? u"I.MARK = FALSE"_s : markMode == 2 ? u"I.MARK = TRUE"_s : QString();
    else
        test = markFilter(markMode);
    if (test.isEmpty()) return part;
    // With set 0, mark mode 2 and InfoSubselect, the text is " where " followed by kMarked, and
    // opened becomes true.
    part.text += (part.opened ? u" and "_s : u" where "_s) + test;
    part.opened = true;
    return part;
}

namespace {

// The condition part is read only for a condition set: all addresses need no database.
template <class ReadPart>
QString listSql(int selectNo, int markMode, bool countOnly, ReadPart readPart) {
    QString sql = countOnly ? u"SELECT COUNT(*) as REC_COUNT "_s : u"SELECT * "_s;
    // All addresses return the bare join without reading a set, and the mark mode is not applied.
    if (selectNo == 0) return sql + kListFrom;
    sql += kListFrom + u' ' + readPart().text;
    if (markMode == 1) sql += u" and I.MARK = FALSE"_s;
    if (markMode == 2) sql += u" and I.MARK = TRUE"_s;
    return sql;
}

template <class ReadPart>
QString targetSql(int selectNo, int markMode, int conditionOnly, ReadPart readPart) {
    const QString filter = markFilter(markMode);
    // With set 0, mark mode 1 and conditionOnly 1, the result is " WHERE " followed by kUnmarked;
    // with mark mode 0 it is "".
    if (selectNo == 0) {
        QString sql = conditionOnly ? QString() : u"SELECT * FROM ADDRESS"_s;
        if (!filter.isEmpty()) sql += u" WHERE "_s + filter;
        return sql;
    }
    const ConditionPart part = readPart();
    QString sql = (conditionOnly ? QString() : u"SELECT * FROM ADDRESS "_s) + part.text;
    if (!filter.isEmpty()) sql += (part.opened ? u" and "_s : u" WHERE "_s) + filter;
    return sql;
}

}  // namespace

QString MakeListSql(const QString& connectionString, int selectNo, int markMode, bool countOnly) {
    // The connection lives only inside the lambda, which is run only for a condition set, and
    // closes when the lambda returns.
    return listSql(selectNo, markMode, countOnly, [&] {
        db::Connection c(connectionString);
        return MakeConditionPart(c, selectNo);
    });
}

QString MakeListSql(db::Connection& c, int selectNo, int markMode, bool countOnly) {
    return listSql(selectNo, markMode, countOnly, [&] { return MakeConditionPart(c, selectNo); });
}

QString MakeTargetSql(const QString& connectionString, int selectNo, int markMode, int conditionOnly) {
    return targetSql(selectNo, markMode, conditionOnly, [&] {
        db::Connection c(connectionString);
        return MakeConditionPart(c, selectNo);
    });
}

QString MakeTargetSql(db::Connection& c, int selectNo, int markMode, int conditionOnly) {
    return targetSql(selectNo, markMode, conditionOnly, [&] { return MakeConditionPart(c, selectNo); });
}

}  // namespace basCommon
