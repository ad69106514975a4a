/*
 * Reads and writes a book's substitution tables. REPLACE holds folders and definitions in a tree
 * by P_REPLACE_NO, REPLACE_M holds each definition's node tree by P_REPLACE_M_NO, and REPLACE_COND
 * holds numbered condition sets whose rows are told apart by SNO. New numbers come from named
 * seqno counters, which are read, used and advanced inside one transaction. A definition reserves
 * its top node number when it is created; takeNodeNo later hands that number to the first
 * top-level node, and mayAdd decides which node kinds may go under which.
 */
#include "ReplaceStore.h"

#include "Connection.h"
#include "ReplaceCodes.h"
#include "SeqNo.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Counter names for entry numbers, node numbers and condition set numbers.
const QString kReplaceCounter = u"replace"_s;
const QString kNodeCounter = u"replace_m"_s;
const QString kCondCounter = u"replace_cond"_s;

// An entry's REPLACE_M_NO is its top node's number; folders are written with 0.
ReplaceEntry entryOf(const db::Recordset& rs) {
    ReplaceEntry e;
    e.replaceNo = rs.value(u"REPLACE_NO"_s).toInt();
    e.parentNo = rs.value(u"P_REPLACE_NO"_s).toInt();
    e.kind = rs.text(u"KIND"_s);
    // Whether TITLE is null is kept apart from its text.
    e.titleNull = rs.value(u"TITLE"_s).isNull();
    e.title = rs.text(u"TITLE"_s);
    e.comment = rs.text(u"COMMENT"_s);
    e.topNodeNo = rs.value(u"REPLACE_M_NO"_s).toInt();
    return e;
}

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

// Takes the recordset by value and reads it to its end.
QList<ReplaceNode> nodesOf(db::Recordset rs) {
    QList<ReplaceNode> out;
    for (; !rs.eof(); rs.moveNext()) out << nodeOf(rs);
    return out;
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

QList<ReplaceNode> ReplaceStore::nodes(int replaceNo) {
    // Sorted by parent node, then branch kind, then number, so siblings come out together.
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

QList<ReplaceCond> ReplaceStore::condSet(int condSetNo) {
    QList<ReplaceCond> out;
    for (db::Recordset rs = c_.query(u"select * from REPLACE_COND where REPLACE_COND_NO=?"_s, {condSetNo});
         !rs.eof(); rs.moveNext()) {
        ReplaceCond r;
        r.condSetNo = rs.value(u"REPLACE_COND_NO"_s).toInt();
        r.sno = rs.value(u"SNO"_s).toInt();
        r.useType = rs.text(u"USE_TYPE"_s);
        r.textMethod = rs.text(u"S_METHOD"_s);
        r.textValue = rs.value(u"S_VAL"_s);
        r.dateFromMethod = rs.text(u"D_F_METHOD"_s);
        r.dateFrom = rs.value(u"D_F_VAL"_s);
        r.dateToMethod = rs.text(u"D_T_METHOD"_s);
        r.dateTo = rs.value(u"D_T_VAL"_s);
        r.numberFromMethod = rs.text(u"N_F_METHOD"_s);
        r.numberFrom = rs.value(u"N_F_VAL"_s);
        r.numberToMethod = rs.text(u"N_T_METHOD"_s);
        r.numberTo = rs.value(u"N_T_VAL"_s);
        r.yesNo = rs.value(u"B_VAL"_s);
        out << r;
    }
    return out;
}

int ReplaceStore::createFolder(int parentNo, const QString& name) {
    db::Transaction t(c_);
    // The new number is the counter's value plus one; the counter is advanced after the insert,
    // and the commit comes last.
    const int no = seqno::getfrom_seqno(c_, kReplaceCounter) + 1;
    c_.execute(u"INSERT INTO replace(replace_no,p_replace_no,kind,title,replace_m_no) VALUES(?,?,?,?,0)"_s,
               {no, parentNo, replacecodes::kFolder, name});
    seqno::update_seqno(c_, kReplaceCounter);
    t.commit();
    return no;
}

ReplaceStore::NewDefinition ReplaceStore::createDefinition(int parentNo) {
    db::Transaction t(c_);
    const NewDefinition d{seqno::getfrom_seqno(c_, kReplaceCounter) + 1,
                          seqno::getfrom_seqno(c_, kNodeCounter) + 1};
    // The title starts as a single space, and the top node number is taken from the node counter
    // although no REPLACE_M row is written here.
    c_.execute(u"INSERT INTO replace(replace_no,p_replace_no,kind,title,replace_m_no) VALUES(?,?,?,' ',?)"_s,
               {d.replaceNo, parentNo, replacecodes::kDefinition, d.topNodeNo});
    seqno::update_seqno(c_, kReplaceCounter);
    seqno::update_seqno(c_, kNodeCounter);
    t.commit();
    return d;
}

void ReplaceStore::renameFolder(int replaceNo, const QString& name) {
    c_.execute(u"UPDATE replace SET title=? where replace_no=?"_s, {name, replaceNo});
}

void ReplaceStore::saveDefinition(int replaceNo, const QString& title, const QString& comment) {
    c_.execute(u"UPDATE replace SET title=?,comment=? where replace_no=?"_s,
               {title, comment.isEmpty() ? u" "_s : comment, replaceNo});
}

int ReplaceStore::deleteTree(int replaceNo) {
    db::Transaction t(c_);
    int count = 0;
    // Walks breadth-first over the entry and every entry below it.
    QList<int> pending{replaceNo};
    QSet<int> seen;  // a loop of parents must not run the delete forever
    while (!pending.isEmpty()) {
        const int no = pending.takeFirst();
        if (seen.contains(no)) continue;
        seen.insert(no);
        for (const ReplaceEntry& child : children(no)) pending << child.replaceNo;
        c_.execute(u"delete from replace_m where replace_no=?"_s, {no});
        c_.execute(u"delete from replace_cond where replace_no=?"_s, {no});
        // Only REPLACE rows are counted, e.g. 3 for a folder holding two definitions.
        count += c_.execute(u"Delete from replace where replace_no=?"_s, {no});
    }
    t.commit();
    return count;
}

bool ReplaceStore::isFieldName(const QString& title) {
    return c_.scalar(u"select count(*) from field where field_name=?"_s, {title}).toInt() > 0;
}

bool ReplaceStore::titleTaken(const QString& title, int otherThanReplaceNo) {
    // Only definitions count, and the entry itself is excluded, so keeping its own title is not a
    // clash.
    return c_.scalar(u"select count(*) from replace where kind=? and title=? and replace_no<>?"_s,
                     {replacecodes::kDefinition, title, otherThanReplaceNo})
               .toInt() > 0;
}

int ReplaceStore::takeNodeNo(int topNodeNo, int parentNodeNo) {
    db::Transaction t(c_);
    int no = topNodeNo;
    // A top-level node gets the number its definition reserved, and raise_seqno is called with it
    // instead of a fresh number being drawn.
    if (parentNodeNo == 0) {
        // A definition made by an older program reserved its number without counting it.
        seqno::raise_seqno(c_, kNodeCounter, no);
    } else {
        // Any deeper node draws a fresh number from the node counter.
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

int ReplaceStore::nextSno(int condSetNo, int replaceNo) {
    const QVariant top =
        c_.scalar(u"select max(sno) from replace_cond where replace_cond_no=? and replace_no=?"_s,
                  {condSetNo, replaceNo});
    // The next row number in a set, e.g. 3 after rows 1 and 2, or 1 for an empty set.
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
    // At the top only a field test or a result may be added, and only while the definition has no
    // top-level node.
    if (parentNodeNo == 0) return testOrResult && childCount(0) == 0;
    const std::optional<ReplaceNode> parent = node(parentNodeNo);
    // A missing parent, or one from another definition, refuses the add.
    if (!parent || parent->replaceNo != replaceNo) return false;
    // A field test takes only branches; a branch takes one field test or result; a result takes
    // nothing.
    if (parent->useType == kFieldTest) return useType == kBranch;
    if (parent->useType == kBranch) return testOrResult && childCount(parentNodeNo) == 0;
    return false;
}
