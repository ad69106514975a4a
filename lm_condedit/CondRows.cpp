/*
 * Reads and writes the rows behind the condition set window: FOLDER rows of sets, the address
 * FIELD list and each set's SELECT_COND rows. Set and folder numbers come from seqno counters;
 * each is read, increased by one and advanced inside one transaction. A SELECT_COND row is keyed
 * by select_no and sno and holds one condition, and its use_type S, D, N or B decides which value
 * columns it uses. Range queries build their column names from a fixed prefix for the kind.
 */
#include "lm_condedit/CondRows.h"

#include "addressbook/SeqNo.h"
#include "platform/db/Connection.h"
#include "platform/text/DateText.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace condrows {

namespace {

// The inner join leaves out rows whose field no longer exists. setRows appends the ORDER BY, and
// the one parameter is select_no.
const QString kSetRows =
    u"select b.disp_seqno,b.field_id,b.field_name,b.attr,a.select_no,a.sno,a.use_type,a.s_val,a.s_method,"
    u"a.d_f_val,a.d_f_method,a.d_t_val,a.d_t_method,a.n_f_val,a.n_f_method,a.n_t_val,a.n_t_method,a.b_val"
    u" from select_cond a inner join field b on a.field_id = b.field_id where a.select_no=?"_s;

}  // namespace

std::optional<Node> findNode(db::Connection& c, int folderNo) {
    db::Recordset rs = c.query(u"select folder_name,comment,select_no from folder where folder_no=?"_s, {folderNo});
    if (rs.eof()) return std::nullopt;
    return Node{rs.text(u"folder_name"_s), rs.text(u"comment"_s), rs.value(u"select_no"_s).toInt()};
}

int drawSelectNo(db::Connection& c) {
    // The counter read and its advance share a transaction, so the number returned is the one the
    // counter moved past.
    db::Transaction t(c);
    const int n = seqno::getfrom_seqno(c, u"SELECT_COND"_s) + 1;
    seqno::update_seqno(c, u"select_cond"_s);
    t.commit();
    return n;
}

int createSet(db::Connection& c, int parent, const QString& name, const QString& comment, int selectNo) {
    // The folder row is inserted with the drawn number before the counter advances, and both
    // happen inside the transaction committed last.
    db::Transaction t(c);
    const int n = seqno::getfrom_seqno(c, u"folder"_s) + 1;
    c.execute(u"insert into folder(folder_no,p_folder_no,folder_name,comment,select_no) values(?,?,?,?,?)"_s,
              {n, parent, name, comment, selectNo});
    seqno::update_seqno(c, u"folder"_s);
    t.commit();
    return n;
}

void updateSet(db::Connection& c, int folderNo, const QString& name, const QString& comment) {
    c.execute(u"update folder set folder_name=?,comment=? where folder_no=?"_s, {name, comment, folderNo});
}

QList<Field> fields(db::Connection& c) {
    QList<Field> out;
    for (db::Recordset rs = c.query(u"select disp_seqno,field_id,field_name,attr from field order by disp_seqno"_s);
         !rs.eof(); rs.moveNext())
        out << Field{rs.text(u"disp_seqno"_s), rs.text(u"field_id"_s), rs.text(u"field_name"_s), rs.text(u"attr"_s)};
    return out;
}

QList<SetRow> setRows(db::Connection& c, int selectNo, SnoOrder order) {
    // Only the SNO direction differs between the two orders; fields stay in display order either
    // way.
    const QString sql = kSetRows + (order == SnoOrder::Ascending ? u" order by b.disp_seqno,a.sno"_s
                                                                 : u" order by b.disp_seqno,a.sno desc"_s);
    QList<SetRow> out;
    for (db::Recordset rs = c.query(sql, {selectNo}); !rs.eof(); rs.moveNext()) {
        SetRow r;
        r.field = Field{rs.text(u"disp_seqno"_s), rs.text(u"field_id"_s), rs.text(u"field_name"_s), rs.text(u"attr"_s)};
        r.sno = rs.value(u"sno"_s).toInt();
        r.useType = rs.text(u"use_type"_s);
        r.sVal = rs.value(u"s_val"_s);
        r.sMethod = rs.value(u"s_method"_s);
        r.dFVal = rs.value(u"d_f_val"_s);
        r.dFMethod = rs.value(u"d_f_method"_s);
        r.dTVal = rs.value(u"d_t_val"_s);
        r.dTMethod = rs.value(u"d_t_method"_s);
        r.nFVal = rs.value(u"n_f_val"_s);
        r.nFMethod = rs.value(u"n_f_method"_s);
        r.nTVal = rs.value(u"n_t_val"_s);
        r.nTMethod = rs.value(u"n_t_method"_s);
        r.bVal = rs.value(u"b_val"_s);
        out << r;
    }
    return out;
}

int nextSno(db::Connection& c, int selectNo) {
    const QVariant last = c.scalar(u"select max(sno) from select_cond where select_no=?"_s, {selectNo});
    // MAX over no rows is null, which gives 1; stored SNOs up to 7 give 8.
    return last.isValid() && !last.isNull() ? last.toInt() + 1 : 1;
}

QList<TextRow> textRows(db::Connection& c, int selectNo, const QString& fieldId) {
    QList<TextRow> out;
    // Only the field's use_type S rows are read, ordered by SNO.
    for (db::Recordset rs = c.query(u"select select_no,sno,field_id,use_type,s_val,s_method from select_cond"
                                    u" where field_id=? and select_no=? and use_type='S' order by select_no,sno"_s,
                                    {fieldId, selectNo});
         !rs.eof(); rs.moveNext())
        out << TextRow{rs.value(u"sno"_s).toInt(), rs.text(u"s_val"_s), rs.text(u"s_method"_s)};
    return out;
}

void insertTextRow(db::Connection& c, int selectNo, const QString& fieldId, const TextRow& row) {
    c.execute(u"insert into select_cond(select_no,sno,field_id,use_type,s_val,s_method) values(?,?,?,'S',?,?)"_s,
              {selectNo, row.sno, fieldId, row.value, row.method});
}

namespace {

// The column prefix of a kind: fixed names, never user text.
QString prefixOf(QChar kind) {
    if (kind == u'D') return u"d_"_s;
    if (kind == u'N') return u"n_"_s;
    // Any kind other than D or N throws std::invalid_argument before any SQL is built, and
    // openValueEditor's catch reports it.
    throw std::invalid_argument("no range kind");
}

QVariant storedValue(const QVariant& v) {
    // Dates become text through text::dateText before binding; every other value is bound as it
    // is.
    return v.typeId() == QMetaType::QDate ? QVariant(text::dateText(v.toDate())) : v;
}

}  // namespace

QList<RangeRow> rangeRows(db::Connection& c, int selectNo, const QString& fieldId, QChar kind) {
    const QString p = prefixOf(kind);
    // For kind N this selects n_f_val, n_f_method, n_t_val and n_t_method, and binds use_type as
    // "N".
    const QString sql = u"select select_no,sno,field_id,use_type,"_s + p + u"f_val,"_s + p + u"f_method,"_s + p +
                        u"t_val,"_s + p + u"t_method from select_cond where field_id=? and select_no=? and use_type=?"
                        u" order by select_no,sno"_s;
    QList<RangeRow> out;
    for (db::Recordset rs = c.query(sql, {fieldId, selectNo, QString(kind)}); !rs.eof(); rs.moveNext())
        out << RangeRow{rs.value(u"sno"_s).toInt(), rs.value(p + u"f_val"_s), rs.value(p + u"f_method"_s),
                        rs.value(p + u"t_val"_s), rs.value(p + u"t_method"_s)};
    return out;
}

void insertRangeRow(db::Connection& c, int selectNo, const QString& fieldId, QChar kind, const RangeRow& row) {
    const QString p = prefixOf(kind);
    QString columns = u"select_no,sno,field_id,use_type"_s;
    QString marks = u"?,?,?,?"_s;
    QVariantList values{selectNo, row.sno, fieldId, QString(kind)};
    // Each bound is written only when its value is not null. A kind D row with only a from bound
    // writes six columns with six marks; a row with neither bound writes just the four key
    // columns.
    if (!row.fromVal.isNull()) {
        columns += u","_s + p + u"f_val,"_s + p + u"f_method"_s;
        marks += u",?,?"_s;
        values << storedValue(row.fromVal) << row.fromMethod;
    }
    if (!row.toVal.isNull()) {
        columns += u","_s + p + u"t_val,"_s + p + u"t_method"_s;
        marks += u",?,?"_s;
        values << storedValue(row.toVal) << row.toMethod;
    }
    c.execute(u"insert into select_cond("_s + columns + u") values("_s + marks + u")"_s, values);
}

std::optional<QVariant> yesNoValue(db::Connection& c, int selectNo, int sno) {
    db::Recordset rs = c.query(u"select b_val from select_cond where select_no=? and sno=?"_s, {selectNo, sno});
    // No row gives nullopt, while a row whose b_val is unset gives a null QVariant inside the
    // optional.
    if (rs.eof()) return std::nullopt;
    return rs.value(u"b_val"_s);
}

void insertYesNoRow(db::Connection& c, int selectNo, int sno, const QString& fieldId) {
    // b_val is not written here; setYesNoValue writes it.
    c.execute(u"insert into select_cond(select_no,sno,field_id,use_type) values(?,?,?,'B')"_s,
              {selectNo, sno, fieldId});
}

void setYesNoValue(db::Connection& c, int selectNo, int sno, bool value) {
    c.execute(u"update select_cond set b_val=? where select_no=? and sno=?"_s, {value, selectNo, sno});
}

// Removes one condition row by its set and SNO, whatever its use_type.
void deleteRow(db::Connection& c, int selectNo, int sno) {
    c.execute(u"delete from select_cond where select_no=? and sno=?"_s, {selectNo, sno});
}

}  // namespace condrows
