/*
 * Maps the substitution tables to structs and back through one db::Connection. The readers in the
 * anonymous namespace turn the current recordset row into ReplaceEntry, ReplaceNode, ReplaceCond
 * or ReplaceField, and the writers bind every value. New numbers come from the SEQNO counters,
 * either as counter + 1 followed by update_seqno or as a number already chosen and passed to
 * raise_seqno. Writes of several statements open a db::Transaction and commit it after the last
 * one, and tree deletes walk breadth-first with a seen set.
 */
#include "substitution/ReplaceStore.h"

#include "addressbook/SeqNo.h"
#include "substitution/ReplaceCodes.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The SEQNO counter names of REPLACE, REPLACE_M and REPLACE_COND, as passed to the seqno
// functions.
const QString kReplaceCounter = u"replace"_s;
const QString kNodeCounter = u"replace_m"_s;
const QString kCondCounter = u"replace_cond"_s;

// Reads the recordset's current row without moving it. TITLE's Null is taken from the raw value,
// because text() reads it as "", as the struct notes.
ReplaceEntry entryOf(const db::Recordset& rs) {
    ReplaceEntry e;
    e.replaceNo = rs.value(u"REPLACE_NO"_s).toInt();
    e.parentNo = rs.value(u"P_REPLACE_NO"_s).toInt();
    e.kind = rs.text(u"KIND"_s);
    e.titleNull = rs.value(u"TITLE"_s).isNull();
    e.title = rs.text(u"TITLE"_s);
    e.comment = rs.text(u"COMMENT"_s);
    e.topNodeNo = rs.value(u"REPLACE_M_NO"_s).toInt();
    return e;
}

// Null numeric columns read 0, as toInt does on an invalid QVariant, so a node without
// REPLACE_COND_NO has condSetNo 0, which copyDefinition relies on.
ReplaceNode nodeOf(const db::Recordset& rs) {
    ReplaceNode n;
    n.nodeNo = rs.value(u"REPLACE_M_NO"_s).toInt();
    n.parentNodeNo = rs.value(u"P_REPLACE_M_NO"_s).toInt();
    n.useType = rs.text(u"USE_TYPE"_s);
    n.fieldId = rs.text(u"FIELD_ID"_s);
    n.branchKind = rs.text(u"REPLACE_COND_TYPE"_s);
    n.condSetNo = rs.value(u"REPLACE_COND_NO"_s).toInt();
    n.resultTitle = rs.text(u"REPLACE_TITLE"_s);
    n.resultType = rs.text(u"REPLACE_TYPE"_s);
    n.resultFieldId = rs.text(u"R_FIELD_ID"_s);
    n.resultText = rs.text(u"R_TEXT"_s);
    n.textFile = rs.text(u"R_TEXT_FILENAME"_s);
    n.imageFile = rs.text(u"R_IMAGE_FILENAME"_s);
    n.mediaFile = rs.text(u"R_MMEDIA_FILENAME"_s);
    n.replaceNo = rs.value(u"REPLACE_NO"_s).toInt();
    return n;
}

// Takes the recordset by value so that it can advance it to the end; rows before the current one
// are not read.
QList<ReplaceNode> nodesOf(db::Recordset rs) {
    QList<ReplaceNode> out;
    for (; !rs.eof(); rs.moveNext()) out << nodeOf(rs);
    return out;
}

ReplaceCond condOf(const db::Recordset& rs) {
    ReplaceCond r;
    r.condSetNo = rs.value(u"REPLACE_COND_NO"_s).toInt();
    r.sno = rs.value(u"SNO"_s).toInt();
    r.useType = rs.text(u"USE_TYPE"_s);
    r.textValue = rs.value(u"S_VAL"_s).toString();  // Null stays a null QString
    r.textMethod = rs.text(u"S_METHOD"_s);
    // Only a date row reads the D_ columns; every other kind, text and yes/no included, reads the
    // N_ columns into lower and upper.
    const bool date = r.useType == replacecodes::kDateCond;
    r.lower = rs.value(date ? u"D_F_VAL"_s : u"N_F_VAL"_s);
    r.lowerMethod = rs.text(date ? u"D_F_METHOD"_s : u"N_F_METHOD"_s);
    r.upper = rs.value(date ? u"D_T_VAL"_s : u"N_T_VAL"_s);
    r.upperMethod = rs.text(date ? u"D_T_METHOD"_s : u"N_T_METHOD"_s);
    r.yesNo = rs.value(u"B_VAL"_s);
    r.replaceNo = rs.value(u"REPLACE_NO"_s).toInt();
    return r;
}

ReplaceField fieldOf(const db::Recordset& rs) {
    return ReplaceField{rs.text(u"FIELD_ID"_s), rs.text(u"FIELD_NAME"_s), rs.text(u"ATTR"_s)};
}

// Only the current row counts and any further match is ignored; an empty result gives nullopt.
std::optional<ReplaceField> firstField(const db::Recordset& rs) {
    if (rs.eof()) return std::nullopt;
    return fieldOf(rs);
}

}  // namespace

QList<ReplaceEntry> ReplaceStore::children(int parentNo) {
    QList<ReplaceEntry> out;
    for (db::Recordset rs =
             c_.query(u"SELECT * FROM REPLACE WHERE P_REPLACE_NO = ? ORDER BY REPLACE_NO"_s, {parentNo});
         !rs.eof(); rs.moveNext())
        out << entryOf(rs);
    return out;
}

std::optional<ReplaceEntry> ReplaceStore::entry(int replaceNo) {
    db::Recordset rs = c_.query(u"select * from replace where replace_no=?"_s, {replaceNo});
    if (rs.eof()) return std::nullopt;
    return entryOf(rs);
}

QStringList ReplaceStore::resultTypes(int replaceNo) {
    QStringList out;
    for (db::Recordset rs =
             c_.query(u"select replace_type from replace_m where use_type=? and replace_no=?"_s,
                      {replacecodes::kResult, replaceNo});
         !rs.eof(); rs.moveNext())
        out << rs.text(u"REPLACE_TYPE"_s);
    return out;
}

// A definition costs one query for its result types, and its expanded picture stays empty; an
// unknown kind gets two empty pictures.
ReplaceStore::Pictures ReplaceStore::pictures(const ReplaceEntry& row) {
    if (row.kind == replacecodes::kFolder) return {u"close"_s, u"open"_s};
    if (row.kind == replacecodes::kDefinition)
        return {replacecodes::definitionImage(resultTypes(row.replaceNo)), QString()};
    return {};
}

// Ordering by REPLACE_COND_TYPE puts the ordinary branch code "0" before the otherwise code "1"
// under each parent.
QList<ReplaceNode> ReplaceStore::nodes(int replaceNo) {
    return nodesOf(c_.query(
        u"select * from replace_m where replace_no=? ORDER BY P_REPLACE_M_NO,replace_cond_type,replace_m_no"_s,
        {replaceNo}));
}

QList<ReplaceNode> ReplaceStore::childNodes(int nodeNo) {
    return nodesOf(
        c_.query(u"select * from replace_m where p_replace_m_no=? ORDER BY replace_cond_type,replace_m_no"_s,
                 {nodeNo}));
}

std::optional<ReplaceNode> ReplaceStore::node(int nodeNo) {
    db::Recordset rs = c_.query(u"select * from replace_m where replace_m_no=?"_s, {nodeNo});
    if (rs.eof()) return std::nullopt;
    return nodeOf(rs);
}

// Filters on REPLACE_COND_NO alone, so unlike conditions it gathers that set number's rows from
// every definition.
QList<ReplaceCond> ReplaceStore::condSet(int condSetNo) {
    QList<ReplaceCond> out;
    for (db::Recordset rs = c_.query(u"select * from REPLACE_COND where REPLACE_COND_NO=?"_s, {condSetNo});
         !rs.eof(); rs.moveNext())
        out << condOf(rs);
    return out;
}

QList<ReplaceCond> ReplaceStore::conditions(int condSetNo, int replaceNo) {
    QList<ReplaceCond> out;
    for (db::Recordset rs =
             c_.query(u"select * from replace_cond where replace_cond_no=? and replace_no=? ORDER BY sno"_s,
                      {condSetNo, replaceNo});
         !rs.eof(); rs.moveNext())
        out << condOf(rs);
    return out;
}

QList<ReplaceField> ReplaceStore::fields() {
    QList<ReplaceField> out;
    for (db::Recordset rs = c_.query(u"select field_id,field_name,attr from field"_s); !rs.eof(); rs.moveNext())
        out << fieldOf(rs);
    return out;
}

std::optional<ReplaceField> ReplaceStore::fieldById(const QString& fieldId) {
    return firstField(c_.query(u"select field_id,field_name,attr from field where field_id=?"_s, {fieldId}));
}

std::optional<ReplaceField> ReplaceStore::fieldByName(const QString& name) {
    return firstField(c_.query(u"select field_id,field_name,attr from field where field_name=?"_s, {name}));
}

// The number is read, the row is inserted with REPLACE_M_NO 0, and only then does the counter move
// on, all in one transaction.
int ReplaceStore::createFolder(int parentNo, const QString& name) {
    db::Transaction t(c_);
    const int no = seqno::getfrom_seqno(c_, kReplaceCounter) + 1;
    c_.execute(u"INSERT INTO replace(replace_no,p_replace_no,kind,title,replace_m_no) VALUES(?,?,?,?,0)"_s,
               {no, parentNo, replacecodes::kFolder, name});
    seqno::update_seqno(c_, kReplaceCounter);
    t.commit();
    return no;
}

// Both numbers are read before either counter moves. The REPLACE_M counter moves although no
// REPLACE_M row exists yet, and that is what keeps topNodeNo reserved.
ReplaceStore::NewDefinition ReplaceStore::createDefinition(int parentNo) {
    db::Transaction t(c_);
    const NewDefinition d{seqno::getfrom_seqno(c_, kReplaceCounter) + 1,
                          seqno::getfrom_seqno(c_, kNodeCounter) + 1};
    c_.execute(u"INSERT INTO replace(replace_no,p_replace_no,kind,title,replace_m_no) VALUES(?,?,?,' ',?)"_s,
               {d.replaceNo, parentNo, replacecodes::kDefinition, d.topNodeNo});
    seqno::update_seqno(c_, kReplaceCounter);
    seqno::update_seqno(c_, kNodeCounter);
    t.commit();
    return d;
}

namespace {

// Inserts the current row of rs into table with the columns given, each value as read (Null stays Null),
// but for the replacements by column name.
void copyRow(db::Connection& c, const QString& table, const QStringList& columns, const db::Recordset& rs,
             const QHash<QString, QVariant>& replacements) {
    // replacements.value falls back to the row's own value, so a column absent from replacements
    // is copied as read. One "?" per column keeps the placeholders and the values in step, and
    // only table and column names are joined into the SQL.
    db::Params values;
    for (const QString& col : columns) values << replacements.value(col, rs.value(col));
    c.execute(u"INSERT INTO "_s + table + u" ("_s + columns.join(u',') + u") VALUES ("_s +
                  QStringList(columns.size(), u"?"_s).join(u',') + u')',
              values);
}

}  // namespace

ReplaceStore::NewDefinition ReplaceStore::copyDefinition(int replaceNo) {
    static const QStringList replaceColumns{u"REPLACE_NO"_s, u"P_REPLACE_NO"_s, u"KIND"_s,
                                            u"TITLE"_s,      u"COMMENT"_s,      u"REPLACE_M_NO"_s};
    static const QStringList nodeColumns{
        u"REPLACE_M_NO"_s, u"P_REPLACE_M_NO"_s, u"USE_TYPE"_s,         u"FIELD_ID"_s,
        u"REPLACE_COND_TYPE"_s, u"REPLACE_COND_NO"_s, u"REPLACE_TITLE"_s,    u"REPLACE_TYPE"_s,
        u"R_FIELD_ID"_s,   u"R_TEXT"_s,         u"R_TEXT_FILENAME"_s,  u"R_IMAGE_FILENAME"_s,
        u"R_MMEDIA_FILENAME"_s, u"REPLACE_NO"_s};
    static const QStringList condColumns{
        u"REPLACE_COND_NO"_s, u"SNO"_s,        u"USE_TYPE"_s,   u"S_METHOD"_s,   u"S_VAL"_s,
        u"D_F_METHOD"_s,      u"D_F_VAL"_s,    u"D_T_METHOD"_s, u"D_T_VAL"_s,    u"N_F_METHOD"_s,
        u"N_F_VAL"_s,         u"N_T_METHOD"_s, u"N_T_VAL"_s,    u"B_VAL"_s,      u"REPLACE_NO"_s};

    db::Transaction t(c_);
    const NewDefinition copy{seqno::getfrom_seqno(c_, kReplaceCounter) + 1,
                             seqno::getfrom_seqno(c_, kNodeCounter) + 1};
    int nextCond = seqno::getfrom_seqno(c_, kCondCounter) + 1;

    db::Recordset source = c_.query(u"SELECT * FROM REPLACE WHERE REPLACE_NO = ?"_s, {replaceNo});
    // Throws before anything is written and before the commit.
    if (source.eof()) throw db::Error(u"置換定義がありません: "_s + QString::number(replaceNo));
    // The copy keeps the source's folder, kind, title and comment; only its own number and its
    // reserved top-node number change.
    copyRow(c_, u"REPLACE"_s, replaceColumns, source,
            {{u"REPLACE_NO"_s, copy.replaceNo}, {u"REPLACE_M_NO"_s, copy.topNodeNo}});
    source.close();

    int lastNode = copy.topNodeNo;
    db::Recordset nodes =
        c_.query(u"SELECT * FROM REPLACE_M WHERE REPLACE_NO = ? ORDER BY REPLACE_M_NO"_s, {replaceNo});
    // The nodes shift as one block so that their lowest number lands on the reserved topNodeNo.
    // Example: source nodes 40, 41 and 43 with topNodeNo 100 give offset 60, so the copies are
    // 100, 101 and 103, and a parent of 41 becomes 101. A parent of 0 stays 0 because it means the
    // definition. With no nodes the offset is 0 and only the REPLACE row is copied.
    const int offset = nodes.eof() ? 0 : copy.topNodeNo - nodes.value(u"REPLACE_M_NO"_s).toInt();
    for (; !nodes.eof(); nodes.moveNext()) {
        const int no = nodes.value(u"REPLACE_M_NO"_s).toInt() + offset;
        const int parent = nodes.value(u"P_REPLACE_M_NO"_s).toInt();
        QHash<QString, QVariant> changed{{u"REPLACE_M_NO"_s, no},
                                         {u"P_REPLACE_M_NO"_s, parent == 0 ? 0 : parent + offset},
                                         {u"REPLACE_NO"_s, copy.replaceNo}};
        // Only a node with a condition set gets a fresh set number. The set's rows are read from
        // the source definition only and copied under that number in SNO order, and nextCond then
        // moves on by one per set.
        if (const int set = nodes.value(u"REPLACE_COND_NO"_s).toInt(); set != 0) {
            changed.insert(u"REPLACE_COND_NO"_s, nextCond);
            for (db::Recordset conds = c_.query(
                     u"SELECT * FROM REPLACE_COND WHERE REPLACE_COND_NO = ? AND REPLACE_NO = ? ORDER BY SNO"_s,
                     {set, replaceNo});
                 !conds.eof(); conds.moveNext())
                copyRow(c_, u"REPLACE_COND"_s, condColumns, conds,
                        {{u"REPLACE_COND_NO"_s, nextCond}, {u"REPLACE_NO"_s, copy.replaceNo}});
            ++nextCond;
        }
        // The node row is written after its condition rows, with its new number, its shifted
        // parent, the copy's REPLACE_NO and, for a branch, its new set number.
        copyRow(c_, u"REPLACE_M"_s, nodeColumns, nodes, changed);
        lastNode = std::max(lastNode, no);
    }
    // Each counter is raised to the highest number now in use. With no nodes, lastNode is still
    // topNodeNo, so the reserved number stays counted.
    seqno::raise_seqno(c_, kReplaceCounter, copy.replaceNo);
    seqno::raise_seqno(c_, kNodeCounter, lastNode);
    seqno::raise_seqno(c_, kCondCounter, nextCond);
    t.commit();
    return copy;
}

void ReplaceStore::renameFolder(int replaceNo, const QString& name) {
    c_.execute(u"UPDATE replace SET title=? where replace_no=?"_s, {name, replaceNo});
}

// An empty comment is written as a single space, the same value createDefinition uses for the
// title.
void ReplaceStore::saveDefinition(int replaceNo, const QString& title, const QString& comment) {
    c_.execute(u"UPDATE replace SET title=?,comment=? where replace_no=?"_s,
               {title, comment.isEmpty() ? u" "_s : comment, replaceNo});
}

// Each number's children are queued before its rows are deleted. The REPLACE_M and REPLACE_COND
// deletes go by REPLACE_NO, so for a folder they remove nothing. Only REPLACE rows are counted: a
// folder holding two definitions gives 3.
int ReplaceStore::deleteTree(int replaceNo) {
    db::Transaction t(c_);
    int count = 0;
    QList<int> pending{replaceNo};
    QSet<int> seen;  // a loop of parents must not run the delete forever
    while (!pending.isEmpty()) {
        const int no = pending.takeFirst();
        if (seen.contains(no)) continue;
        seen.insert(no);
        for (const ReplaceEntry& child : children(no)) pending << child.replaceNo;
        c_.execute(u"delete from replace_m where replace_no=?"_s, {no});
        c_.execute(u"delete from replace_cond where replace_no=?"_s, {no});
        count += c_.execute(u"Delete from replace where replace_no=?"_s, {no});
    }
    t.commit();
    return count;
}

bool ReplaceStore::isFieldName(const QString& title) {
    return c_.scalar(u"select count(*) from field where field_name=?"_s, {title}).toInt() > 0;
}

// Only definitions are compared, so a folder of the same name never blocks a keyword;
// otherThanReplaceNo leaves the definition's own row out when it is saved again.
bool ReplaceStore::titleTaken(const QString& title, int otherThanReplaceNo) {
    return c_.scalar(u"select count(*) from replace where kind=? and title=? and replace_no<>?"_s,
                     {replacecodes::kDefinition, title, otherThanReplaceNo})
               .toInt() > 0;
}

// Under the definition, the reserved top number is returned as it is and the counter is only
// raised to it, so repeated calls give the same number. Under any other parent the counter moves
// on by one.
int ReplaceStore::takeNodeNo(int topNodeNo, int parentNodeNo) {
    db::Transaction t(c_);
    int no = topNodeNo;
    if (parentNodeNo == 0) {
        // A definition made by an older program reserved its number without counting it.
        seqno::raise_seqno(c_, kNodeCounter, no);
    } else {
        no = seqno::getfrom_seqno(c_, kNodeCounter) + 1;
        seqno::update_seqno(c_, kNodeCounter);
    }
    t.commit();
    return no;
}

int ReplaceStore::takeCondSetNo() {
    db::Transaction t(c_);
    const int no = seqno::getfrom_seqno(c_, kCondCounter) + 1;
    seqno::update_seqno(c_, kCondCounter);
    t.commit();
    return no;
}

// Neither opens a transaction nor writes, so every call returns the same number until addBranch
// raises the counter.
int ReplaceStore::peekCondSetNo() { return seqno::getfrom_seqno(c_, kCondCounter) + 1; }

// max over no rows is Null, hence the 1. Example: SNOs 1, 2 and 5 give 6, so a deleted row's
// number comes back only if it was the highest.
int ReplaceStore::nextSno(int condSetNo, int replaceNo) {
    const QVariant top =
        c_.scalar(u"select max(sno) from replace_cond where replace_cond_no=? and replace_no=?"_s,
                  {condSetNo, replaceNo});
    return top.isNull() ? 1 : top.toInt() + 1;
}

bool ReplaceStore::mayAdd(int replaceNo, int parentNodeNo, const QString& useType) {
    using namespace replacecodes;
    const auto childCount = [&](int parent) {
        return c_
            .scalar(u"select count(*) from replace_m where replace_no=? and p_replace_m_no=?"_s,
                    {replaceNo, parent})
            .toInt();
    };
    const bool testOrResult = useType == kFieldTest || useType == kResult;
    // Directly under the definition only a field test or a result value may stand, and only while
    // the definition has no top node yet.
    if (parentNodeNo == 0) return testOrResult && childCount(0) == 0;
    const std::optional<ReplaceNode> parent = node(parentNodeNo);
    // An unknown parent, or a parent belonging to another definition, takes nothing.
    if (!parent || parent->replaceNo != replaceNo) return false;
    // A field test takes any number of branches, and this check does not tell ordinary branches
    // from otherwise branches.
    if (parent->useType == kFieldTest) return useType == kBranch;
    if (parent->useType == kBranch) return testOrResult && childCount(parentNodeNo) == 0;
    return false;
}

// takeNodeNo gives topNodeNo at the top and a fresh REPLACE_M number elsewhere; the number and the
// row go in under the same transaction.
int ReplaceStore::addFieldTest(int replaceNo, int topNodeNo, int parentNodeNo, const QString& fieldId) {
    db::Transaction t(c_);
    const int no = takeNodeNo(topNodeNo, parentNodeNo);
    c_.execute(u"insert into replace_m(replace_m_no,p_replace_m_no,use_type,field_id,replace_no) "
               u"values(?,?,?,?,?)"_s,
               {no, parentNodeNo, replacecodes::kFieldTest, fieldId, replaceNo});
    t.commit();
    return no;
}

// The 0 passed as top number only matters for a parent of 0. No REPLACE_COND_NO is written, so the
// branch reads back condSetNo 0.
int ReplaceStore::addOtherwiseBranch(int replaceNo, int fieldTestNo) {
    db::Transaction t(c_);
    const int no = takeNodeNo(0, fieldTestNo);
    c_.execute(u"insert into replace_m(replace_m_no,p_replace_m_no,use_type,replace_cond_type,replace_no) "
               u"values(?,?,?,?,?)"_s,
               {no, fieldTestNo, replacecodes::kBranch, replacecodes::kOtherwiseBranch, replaceNo});
    t.commit();
    return no;
}

// Walks breadth-first from the given nodes. A node's condition rows go first, then its children
// are queued, and only then is its own row deleted. A number outside this definition matches no
// row, so it deletes nothing.
void ReplaceStore::deleteNodes(int replaceNo, const QList<int>& nodeNos) {
    db::Transaction t(c_);
    QList<int> pending = nodeNos;
    QSet<int> seen;  // a loop of parents must not run the delete forever
    while (!pending.isEmpty()) {
        const int no = pending.takeFirst();
        if (seen.contains(no)) continue;
        seen.insert(no);
        db::Recordset rs =
            c_.query(u"select * from replace_m where replace_no=? and replace_m_no=?"_s, {replaceNo, no});
        if (!rs.eof()) {
            const ReplaceNode n = nodeOf(rs);
            // Only an ordinary branch owns a condition set; otherwise branches, field tests and
            // result values carry none.
            if (n.useType == replacecodes::kBranch && n.branchKind == replacecodes::kOrdinaryBranch)
                c_.execute(u"delete from replace_cond where replace_no=? and replace_cond_no=?"_s,
                           {replaceNo, n.condSetNo});
        }
        rs.close();
        for (db::Recordset kids = c_.query(
                 u"select replace_m_no from replace_m where replace_no=? and p_replace_m_no=?"_s, {replaceNo, no});
             !kids.eof(); kids.moveNext())
            pending << kids.value(u"REPLACE_M_NO"_s).toInt();
        c_.execute(u"delete from replace_m where replace_no=? and replace_m_no=?"_s, {replaceNo, no});
    }
    t.commit();
}

void ReplaceStore::deleteCondSet(int replaceNo, int condSetNo) {
    c_.execute(u"delete from replace_cond where replace_no=? and replace_cond_no=?"_s, {replaceNo, condSetNo});
}

void ReplaceStore::deleteCond(int replaceNo, int condSetNo, int sno) {
    c_.execute(u"delete from replace_cond where replace_cond_no=? and replace_no=? and sno=?"_s,
               {condSetNo, replaceNo, sno});
}

// The columns written depend on the kind: text, date and number each have their own, and every
// other kind is stored as a yes/no row. An empty method goes in as Null through orNull.
void ReplaceStore::insertCond(const ReplaceCond& r) {
    using namespace replacecodes;
    const auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    if (r.useType == kTextCond) {
        c_.execute(u"insert into replace_cond(replace_no,replace_cond_no,sno,use_type,s_val,s_method) "
                   u"values(?,?,?,?,?,?)"_s,
                   {r.replaceNo, r.condSetNo, r.sno, r.useType, r.textValue, orNull(r.textMethod)});
    } else if (r.useType == kDateCond || r.useType == kNumberCond) {
        // Date and number rows share one statement shape, and only the four column names differ,
        // so the eight placeholders keep the same order.
        const QString cols = r.useType == kDateCond ? u"d_f_val,d_f_method,d_t_val,d_t_method"_s
                                                    : u"n_f_val,n_f_method,n_t_val,n_t_method"_s;
        c_.execute(u"insert into replace_cond(replace_no,replace_cond_no,sno,use_type,"_s + cols +
                       u") values(?,?,?,?,?,?,?,?)"_s,
                   {r.replaceNo, r.condSetNo, r.sno, r.useType, r.lower, orNull(r.lowerMethod), r.upper,
                    orNull(r.upperMethod)});
    } else {
        c_.execute(u"insert into replace_cond(replace_no,replace_cond_no,sno,use_type,b_val) values(?,?,?,?,?)"_s,
                   {r.replaceNo, r.condSetNo, r.sno, r.useType, r.yesNo});
    }
}

// Sets B_VAL on every row of the set, not on a single SNO.
void ReplaceStore::setYesNo(int replaceNo, int condSetNo, bool value) {
    c_.execute(u"update replace_cond set b_val=? where replace_no=? and replace_cond_no=?"_s,
               {value, replaceNo, condSetNo});
}

// peekCondSetNo handed out the set's number without counting it. Raising the counter here, inside
// the branch's transaction, takes that number, so the next peek returns a higher one.
int ReplaceStore::addBranch(int replaceNo, int fieldTestNo, int condSetNo) {
    db::Transaction t(c_);
    const int no = takeNodeNo(0, fieldTestNo);
    c_.execute(u"insert into replace_m(replace_m_no,p_replace_m_no,use_type,replace_cond_type,replace_cond_no,"
               u"replace_no) values(?,?,?,?,?,?)"_s,
               {no, fieldTestNo, replacecodes::kBranch, replacecodes::kOrdinaryBranch, condSetNo, replaceNo});
    seqno::raise_seqno(c_, kCondCounter, condSetNo);
    t.commit();
    return no;
}

int ReplaceStore::addResult(int replaceNo, int topNodeNo, int parentNodeNo, const QString& resultType,
                            const QString& title, const QString& value) {
    // The type is checked before the transaction opens, so an unknown type throws with nothing
    // written. Only that type's column is filled, and the other value columns are left out of the
    // insert.
    const QString column = replacecodes::resultColumn(resultType);
    if (column.isEmpty()) throw db::Error(u"置換値の種類が正しくありません: "_s + resultType);
    db::Transaction t(c_);
    const int no = takeNodeNo(topNodeNo, parentNodeNo);
    c_.execute(u"insert into replace_m(replace_m_no,p_replace_m_no,use_type,replace_title,replace_type,"_s + column +
                   u",replace_no) values(?,?,?,?,?,?,?)"_s,
               {no, parentNodeNo, replacecodes::kResult, title, resultType, value, replaceNo});
    t.commit();
    return no;
}

void ReplaceStore::changeResult(int replaceNo, int nodeNo, const QString& resultType, const QString& title,
                                const QString& value) {
    using namespace replacecodes;
    const QString column = resultColumn(resultType);
    if (column.isEmpty()) throw db::Error(u"置換値の種類が正しくありません: "_s + resultType);
    // Every value column is written: the chosen type's column gets value and the other four get "
    // ". Example: kImageFile sets R_IMAGE_FILENAME to value and sets R_TEXT, R_TEXT_FILENAME,
    // R_MMEDIA_FILENAME and R_FIELD_ID to " ". The bound values follow the SET order, then nodeNo
    // and replaceNo for the WHERE clause.
    QStringList sets{u"replace_title=?"_s, u"replace_type=?"_s};
    db::Params values{title, resultType};
    for (const QString& type : {kFixedText, kTextFile, kImageFile, kMediaFile, kFieldValue}) {
        sets << resultColumn(type) + u"=?"_s;
        values << (type == resultType ? value : u" "_s);
    }
    values << nodeNo << replaceNo;
    c_.execute(u"update replace_m set "_s + sets.join(u',') + u" where replace_m_no=? and replace_no=?"_s, values);
}
