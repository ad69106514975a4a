/*
 * Reads and writes the library's C_FOLDER, CONTENT and ATTACH rows, with every value bound. New
 * folder and content numbers come from the SEQNO counters plus one, and each counter is updated
 * inside the same transaction as the insert that uses it. copyItem and deleteTree also handle the
 * item's files. copyItem removes its copied files when the transaction fails. deleteTree removes
 * files only after its commit, and only files that no remaining row names.
 */
#include "lm_contentedit/ContentStore.h"

#include "addressbook/SeqNo.h"
#include "addressbook/basCommon.h"
#include "lm_contentedit/ContentFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QFile>
#include <QSet>

using namespace Qt::StringLiterals;

namespace contentstore {
namespace {

// These are the counter names in SEQNO for node numbers and content numbers.
const QString kFolderCounter = u"c_folder"_s;
const QString kContentCounter = u"content"_s;

Node nodeOf(const db::Recordset& rs) {
    // Columns are read by name. A Null number converts to 0, so a node without a content number
    // reads as a folder-like 0.
    return {rs.value(u"C_FOLDER_NO"_s).toInt(), rs.value(u"P_C_FOLDER_NO"_s).toInt(), rs.text(u"KIND"_s),
            rs.text(u"C_FOLDER_NAME"_s), rs.value(u"CONTENT_NO"_s).toInt()};
}

// What a deleted content leaves behind: its attachment group and its own files.
struct Remains {
    QSet<int> groups;
    QStringList files;
};

void deleteContent(db::Connection& c, int contentNo, Remains& remains) {
    db::Recordset rs = c.query(u"select doc_filename,wlm_filename,attach_no from content where content_no=?"_s, {contentNo});
    if (!rs.eof()) {
        const QString doc = rs.text(u"DOC_FILENAME"_s);
        const QString wlm = rs.text(u"WLM_FILENAME"_s);
        if (!doc.isEmpty()) remains.files << doc;
        // A page-editor document also owns its HTML output beside it, so both paths are collected.
        if (!wlm.isEmpty()) remains.files << wlm << contentfiles::htmlOutputOf(wlm);
        const int group = rs.value(u"ATTACH_NO"_s).toInt();
        // Only positive groups are collected; 0 means no attachments.
        if (group > 0) remains.groups.insert(group);
    }
    // The cursor is closed before the delete runs on the same connection. A missing row deletes
    // nothing.
    rs.close();
    c.execute(u"delete from content where content_no=?"_s, {contentNo});
}

}  // namespace

QList<Node> children(db::Connection& c, int parent) {
    QList<Node> out;
    for (db::Recordset rs = c.query(u"SELECT * FROM C_FOLDER WHERE P_C_FOLDER_NO = ? ORDER BY C_FOLDER_NO"_s, {parent});
         !rs.eof(); rs.moveNext())
        out << nodeOf(rs);
    return out;
}

std::optional<Node> node(db::Connection& c, int folderNo) {
    db::Recordset rs = c.query(u"select * from c_folder where c_folder_no=?"_s, {folderNo});
    if (rs.eof()) return std::nullopt;
    return nodeOf(rs);
}

QString kindSuffix(db::Connection& c, int contentNo) {
    db::Recordset rs = c.query(u"select * from content where content_no=?"_s, {contentNo});
    if (rs.eof()) return {};
    QString kinds;
    // Each present part adds a label and a slash. For example, HTML plus a document gives "HTML/"
    // then the document label, the last slash is chopped, and the whole is wrapped in brackets.
    if (!rs.text(u"TEXT_CONTENT"_s).isEmpty())
        kinds += basCommon::HasAttachment(rs) ? u"テキスト[添付]/"_s : u"テキスト/"_s;
    if (!rs.text(u"HTML_CONTENT"_s).isEmpty()) kinds += u"HTML/"_s;
    if (!rs.text(u"DOC_FILENAME"_s).isEmpty()) kinds += u"文書/"_s;
    if (kinds.isEmpty()) return {};
    kinds.chop(1);
    return u'[' + kinds + u']';
}

int createFolder(db::Connection& c, int parent, const QString& name) {
    db::Transaction t(c);
    // The insert uses counter + 1 and the counter is updated in the same transaction, so a failure
    // before commit leaves neither changed.
    const int no = seqno::getfrom_seqno(c, kFolderCounter) + 1;
    c.execute(u"INSERT INTO c_folder(c_folder_no,p_c_folder_no,kind,c_folder_name,content_no) VALUES(?,?,'F',?,0)"_s,
              {no, parent, name});
    seqno::update_seqno(c, kFolderCounter);
    t.commit();
    return no;
}

Item createItem(db::Connection& c, int parent, const QString& name, QDate today) {
    db::Transaction t(c);
    // Both counters are read before either is updated. In this function the node row is written
    // before the content row.
    const Item item{seqno::getfrom_seqno(c, kFolderCounter) + 1, seqno::getfrom_seqno(c, kContentCounter) + 1};
    c.execute(u"INSERT INTO c_folder(c_folder_no,p_c_folder_no,kind,c_folder_name,content_no) VALUES(?,?,'C',?,?)"_s,
              {item.folderNo, parent, name, item.contentNo});
    seqno::update_seqno(c, kFolderCounter);
    seqno::update_seqno(c, kContentCounter);
    c.execute(u"INSERT INTO content(content_no,create_date) VALUES(?,?)"_s, {item.contentNo, today});
    t.commit();
    return item;
}

void rename(db::Connection& c, int folderNo, const QString& name) {
    c.execute(u"UPDATE c_folder SET c_folder_name=? where c_folder_no=?"_s, {name, folderNo});
}

int next_attach_no(db::Connection& c) {
    const QVariant top = c.scalar(u"select max(attach_no) from attach"_s);
    // This is the highest group plus one; for example, groups 3 and 7 give 8. An empty table
    // yields Null, which gives 1. The number is not reserved, and deleting the highest group frees
    // it again.
    return top.isNull() ? 1 : top.toInt() + 1;
}

Item copyItem(db::Connection& c, int folderNo, const QDateTime& now) {
    // The source node is read before the transaction starts; a missing node throws.
    const std::optional<Node> source = node(c, folderNo);
    if (!source) throw db::Error(u"C_FOLDER に行がありません: "_s + QString::number(folderNo));
    QStringList made;  // files of this copy, removed again when it fails
    try {
        db::Transaction t(c);
        const Item copy{seqno::getfrom_seqno(c, kFolderCounter) + 1, seqno::getfrom_seqno(c, kContentCounter) + 1};
        QString text, html, doc, wlm;
        int group = 0;
        {
            db::Recordset rs = c.query(u"SELECT * FROM CONTENT WHERE CONTENT_NO = ?"_s, {source->contentNo});
            if (!rs.eof()) {
                text = rs.text(u"TEXT_CONTENT"_s);
                html = rs.text(u"HTML_CONTENT"_s);
                doc = rs.text(u"DOC_FILENAME"_s);
                wlm = rs.text(u"WLM_FILENAME"_s);
                group = rs.value(u"ATTACH_NO"_s).toInt();
            }
        }
        // The page editor's HTML output is not copied: the copy's HTML text stands for it.
        if (!wlm.isEmpty()) made << (wlm = contentfiles::CopyWlmFile(wlm, now));
        if (!doc.isEmpty()) made << (doc = contentfiles::CopyDocFile(doc, now));
        int newGroup = 0;
        if (group > 0) {
            newGroup = next_attach_no(c);
            // The attachment rows are duplicated under the new group with the same seqno and
            // filename values, so the files themselves stay shared.
            c.execute(u"insert into attach(attach_no,seqno,filename) select ?,seqno,filename from attach where attach_no=?"_s,
                      {newGroup, group});
        }
        c.execute(u"insert into content(content_no,text_content,html_content,doc_filename,wlm_filename,attach_no,"
                  u"create_date) values (?,?,?,?,?,?,?)"_s,
                  {copy.contentNo, text, html, doc, wlm, newGroup, now});
        // The node row is copied by insert-select from the source row, so it keeps the source's
        // parent, kind and name. It is written only after its content row.
        c.execute(u"insert into c_folder(c_folder_no,p_c_folder_no,kind,c_folder_name,content_no) "
                  u"select ?,p_c_folder_no,kind,c_folder_name,? from c_folder where c_folder_no=?"_s,
                  {copy.folderNo, copy.contentNo, folderNo});
        seqno::update_seqno(c, kFolderCounter);
        seqno::update_seqno(c, kContentCounter);
        t.commit();
        return copy;
    } catch (...) {
        for (const QString& path : made) QFile::remove(path);
        throw;
    }
}

int deleteTree(db::Connection& c, int folderNo) {
    Remains remains;
    int count = 0;
    {
        db::Transaction t(c);
        // The tree is walked breadth-first from a work list. seen guards against a parent loop,
        // and count sums the rows each delete reports.
        QList<int> pending{folderNo};
        QSet<int> seen;  // a loop of parents must not run the delete forever
        while (!pending.isEmpty()) {
            const int no = pending.takeFirst();
            if (seen.contains(no)) continue;
            seen.insert(no);
            // A node's content row is deleted before the node row itself.
            if (const std::optional<Node> n = node(c, no); n && n->contentNo != 0) deleteContent(c, n->contentNo, remains);
            for (const Node& child : children(c, no)) pending << child.folderNo;
            count += c.execute(u"Delete from c_folder where c_folder_no=?"_s, {no});
        }
        for (const int group : std::as_const(remains.groups))
            if (c.scalar(u"select count(*) from content where attach_no=?"_s, {group}).toInt() == 0)
                c.execute(u"delete from attach where attach_no=?"_s, {group});
        QStringList unused;
        for (const QString& path : std::as_const(remains.files))
            if (c.scalar(u"select count(*) from content where doc_filename=? or wlm_filename=?"_s, {path, path}).toInt() == 0)
                unused << path;
        remains.files = unused;
        t.commit();
    }
    // Only now that the rows are gone for good: a failed delete keeps every file its rows name.
    contentfiles::removeOwnFiles(remains.files);
    return count;
}

std::optional<Parts> parts(db::Connection& c, int contentNo) {
    db::Recordset rs = c.query(u"select text_content,html_content,doc_filename from content where content_no=?"_s, {contentNo});
    if (rs.eof()) return std::nullopt;
    return Parts{!rs.text(u"TEXT_CONTENT"_s).isEmpty(), !rs.text(u"HTML_CONTENT"_s).isEmpty(),
                 !rs.text(u"DOC_FILENAME"_s).isEmpty()};
}

void clearParts(db::Connection& c, int folderNo, const Parts& which) {
    QStringList sets;
    // Each chosen part adds one assignment. For example, text plus doc gives "update content set
    // text_content='',doc_filename='' where …".
    if (which.text) sets << u"text_content=''"_s;
    if (which.html) sets << u"html_content=''"_s;
    if (which.doc) sets << u"doc_filename=''"_s;
    if (sets.isEmpty()) return;
    // The content row is found through the node's content number, so a missing node updates
    // nothing.
    c.execute(u"update content set "_s + sets.join(u',') +
                  u" where content_no=(select content_no from c_folder where c_folder_no=?)"_s,
              {folderNo});
}

}  // namespace contentstore
