/*
 * Keeps the project tree and each project's job rows in the PROJECT and PRJ_DETAIL tables, every
 * value bound into the statement. New folders and projects draw their number from the PRJ_NO
 * counter in insertRow, and a project's job rows come from a fixed table of four items per send
 * mode, written by insertModeRows through Insert_Prj_Detail. Creating, editing and deleting run in
 * one db::Transaction whose commit is reached only after every step has returned. Deleting a tree
 * walks the children recursively, deepest first, and a seen set stops it from following a loop of
 * parents.
 */
#include "lm_projects/ProjectStore.h"

#include "addressbook/SeqNo.h"
#include "platform/db/Connection.h"
#include "windowparts/TreeDragDrop.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace projectstore {
namespace {

// The SEQNO counter that numbers folders and projects alike.
const QString kCounter = u"PRJ_NO"_s;

// The four job rows of each mode, in the order they are inserted (print's target row first).
struct JobItem {
    // Each mode has its own numbers (mail 1–4, fax 5–8, print 9–12), so one project with all three
    // modes never repeats a SYORI_NO.
    int syoriNo;
    const char16_t* syurui;
};
// Indexed by mode in modeTexts order. Print has no "送付先" row, and its target row is 12, so
// jobRows, which sorts by SYORI_NO, lists it last although it is inserted first.
const std::array<std::array<JobItem, 4>, 3>& jobItems() {
    static const std::array<std::array<JobItem, 4>, 3> items{{
        {{{1, u"発信者"}, {2, u"サブジェクト"}, {3, u"コンテンツ"}, {4, u"送付先"}}},
        {{{5, u"発信者"}, {6, u"サブジェクト"}, {7, u"コンテンツ"}, {8, u"送付先"}}},
        {{{12, u"対象データ"}, {9, u"発信者"}, {10, u"サブジェクト"}, {11, u"コンテンツ"}}},
    }};
    return items;
}

// A mode above 2 throws std::out_of_range from at() before any row is written. Every row takes the
// mode's text as SYORI.
void insertModeRows(db::Connection& c, int project, std::size_t mode) {
    for (const JobItem& item : jobItems().at(mode))
        Insert_Prj_Detail(c, project, item.syoriNo, modeTexts().at(mode), QString::fromUtf16(item.syurui));
}

// The number is the counter's value plus one, so a counter at 41 gives row 42. update_seqno is
// called only after the insert has returned, so a failing insert leaves the counter untouched.
int insertRow(db::Connection& c, int parent, const QString& name, const QString& kind) {
    const int no = seqno::getfrom_seqno(c, kCounter) + 1;
    c.execute(u"INSERT INTO PROJECT(PRJ_NO,P_PRJNO,NAME,KIND) VALUES(?,?,?,?)"_s, {no, parent, name, kind});
    seqno::update_seqno(c, kCounter);
    return no;
}

// A folder has no job rows, so for a folder only the first delete finds anything.
void deleteOwnRows(db::Connection& c, int no) {
    c.execute(u"DELETE FROM PROJECT WHERE PRJ_NO=?"_s, {no});
    c.execute(u"DELETE FROM PRJ_DETAIL WHERE PRJ_NO=?"_s, {no});
}

// Deepest first. Rows met before (a loop of parents in old data) are not followed again.
void deleteBelow(db::Connection& c, int no, QSet<int>& seen) {
    // The row is marked before its children are read, so a child whose parent chain leads back
    // here is skipped.
    seen.insert(no);
    QList<int> below;
    // Only column 1, PRJ_NO, is read; the highest number comes first.
    for (db::Recordset rs = c.query(u"select P_PRJNO,PRJ_NO,NAME,KIND from PROJECT WHERE P_PRJNO=? order by PRJ_NO DESC"_s, {no});
         !rs.eof(); rs.moveNext())
        below.append(rs.value(1).toInt());
    // The numbers are gathered first because the recordset only lives for the loop above, so
    // nothing is deleted while it is open.
    for (int child : below) {
        if (seen.contains(child)) continue;
        // Everything under the child goes before the child itself.
        deleteBelow(c, child, seen);
        deleteOwnRows(c, child);
    }
}

}  // namespace

// Parent 0 gives the top level.
QList<ProjectRow> children(db::Connection& c, int parent) {
    QList<ProjectRow> rows;
    for (db::Recordset rs = c.query(u"SELECT * FROM PROJECT WHERE P_PRJNO = ? ORDER BY PRJ_NO"_s, {parent}); !rs.eof();
         rs.moveNext())
        rows.append({rs.value(u"PRJ_NO"_s).toInt(), rs.value(u"P_PRJNO"_s).toInt(), rs.text(u"KIND"_s), rs.text(u"NAME"_s)});
    return rows;
}

// Only single quotes go: "O'Neil" is stored as "ONeil".
QString storedName(const QString& typed) { return QString(typed).remove(u'\''); }

const std::array<QString, 3>& modeTexts() {
    // These texts are stored as PRJ_DETAIL.SYORI and matched by modesOf and updateProject, so
    // changing one hides the rows already stored under it.
    static const std::array<QString, 3> texts{u"メール"_s, u"FAX"_s, u"印刷"_s};
    return texts;
}

int createFolder(db::Connection& c, int parent, const QString& name) {
    db::Transaction t(c);
    const int no = insertRow(c, parent, name, u"F"_s);
    t.commit();
    return no;
}

int createProject(db::Connection& c, int parent, const QString& name, const std::array<bool, 3>& modes) {
    db::Transaction t(c);
    const int no = insertRow(c, parent, name, u"P"_s);
    // With no mode ticked the project gets no job rows.
    for (std::size_t m = 0; m < modes.size(); ++m)
        if (modes.at(m)) insertModeRows(c, no, m);
    t.commit();
    return no;
}

void rename(db::Connection& c, int no, const QString& name) {
    c.execute(u"UPDATE PROJECT SET NAME=? WHERE PRJ_NO=?"_s, {name, no});
}

std::array<bool, 3> modesOf(db::Connection& c, int project) {
    // One COUNT query per mode; a single row with the mode's SYORI text makes the mode count as
    // present.
    std::array<bool, 3> has{};
    for (std::size_t m = 0; m < has.size(); ++m)
        has.at(m) = c.scalar(u"SELECT COUNT(*) FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI=?"_s, {project, modeTexts().at(m)})
                        .toInt() > 0;
    return has;
}

void updateProject(db::Connection& c, int project, const QString& name, const std::array<bool, 3>& had,
                   const std::array<bool, 3>& wanted) {
    db::Transaction t(c);
    // A mode ticked both before and after is left alone, so its chosen NAIYOU values stay. For
    // example, had {mail} and wanted {print} deletes the mail rows and inserts rows 9–12; fax is
    // not touched.
    for (std::size_t m = 0; m < had.size(); ++m) {
        if (had.at(m) && !wanted.at(m))
            c.execute(u"DELETE FROM PRJ_DETAIL WHERE PRJ_NO=? AND SYORI=?"_s, {project, modeTexts().at(m)});
        else if (!had.at(m) && wanted.at(m))
            insertModeRows(c, project, m);
    }
    // The rename runs inside the same transaction as the row changes.
    rename(c, project, name);
    t.commit();
}

// Opens no transaction of its own; NAIYOU and NAIYOU_NO are not written.
void Insert_Prj_Detail(db::Connection& c, int v_prj_no, int v_syori_no, const QString& v_syori, const QString& v_syurui) {
    c.execute(u"INSERT INTO PRJ_DETAIL(PRJ_NO,SYORI_NO,SYORI,SYURUI) values(?,?,?,?)"_s,
              {v_prj_no, v_syori_no, v_syori, v_syurui});
}

void deleteProject(db::Connection& c, int project) {
    db::Transaction t(c);
    // Rows under the project keep their P_PRJNO.
    deleteOwnRows(c, project);
    t.commit();
}

void deleteTree(db::Connection& c, int no) {
    db::Transaction t(c);
    QSet<int> seen;
    deleteBelow(c, no, seen);
    deleteOwnRows(c, no);
    t.commit();
}

int lastChildOr(db::Connection& c, int parent) {
    // The query sorts descending, and an invalid result is taken to mean the parent has no rows
    // under it.
    const QVariant last =
        c.scalar(u"select PRJ_NO from PROJECT WHERE P_PRJNO=? order by PRJ_NO DESC"_s, {parent});
    return last.isValid() ? last.toInt() : parent;
}

void move(db::Connection& c, int no, int newParent) {
    treedrag::moveNodeRow(c, {u"PROJECT"_s, u"P_PRJNO"_s, u"PRJ_NO"_s}, newParent, no);
}

QList<JobRow> jobRows(db::Connection& c, int project) {
    QList<JobRow> rows;
    // NAIYOU_NO is kept as a QVariant so that a Null stays Null.
    for (db::Recordset rs = c.query(u"select PRJ_NO,SYORI_NO,SYORI,SYURUI,NAIYOU,NAIYOU_NO from PRJ_DETAIL  WHERE PRJ_NO=? ORDER BY SYORI_NO "_s,
                                    {project});
         !rs.eof(); rs.moveNext())
        rows.append({rs.value(0).toInt(), rs.value(1).toInt(), rs.text(u"SYORI"_s), rs.text(u"SYURUI"_s),
                     rs.text(u"NAIYOU"_s), rs.value(5)});
    return rows;
}

void setSubject(db::Connection& c, int project, int syoriNo, const QString& subject) {
    // NAIYOU_NO is left as it was.
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU=? WHERE PRJ_NO=? AND SYORI_NO=?"_s, {subject, project, syoriNo});
}

void setChoice(db::Connection& c, int project, int syoriNo, const QString& name, int number) {
    c.execute(u"UPDATE PRJ_DETAIL SET NAIYOU=? , NAIYOU_NO=? WHERE PRJ_NO=? AND SYORI_NO=?"_s,
              {name, number, project, syoriNo});
}

}  // namespace projectstore
