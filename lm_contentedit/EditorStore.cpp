/*
 * Reads and writes an item's text, HTML text, page-editor document and attachment group by content
 * number. The save functions report through the affected row count whether the CONTENT row
 * existed. storeAttachments rewrites a group as a whole inside one transaction.
 */
#include "lm_contentedit/EditorStore.h"

#include "lm_contentedit/ContentStore.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace contentstore {

std::optional<QString> textOf(db::Connection& c, int contentNo, TextPart part) {
    db::Recordset rs = c.query(u"select text_content,html_content from content where content_no=?"_s, {contentNo});
    if (rs.eof()) return std::nullopt;
    // Both columns are selected and the one matching part is returned.
    return rs.text(part == TextPart::Text ? u"TEXT_CONTENT"_s : u"HTML_CONTENT"_s);
}

bool saveText(db::Connection& c, int contentNo, TextPart part, const QString& text, QDate today) {
    const QString sql = part == TextPart::Text
                            ? u"update content set text_content=?,update_date=? where content_no=?"_s
                            : u"update content set html_content=?,update_date=? where content_no=?"_s;
    // The execute result is the affected row count, so 0 means no CONTENT row.
    return c.execute(sql, {text, today, contentNo}) > 0;
}

bool savePage(db::Connection& c, int contentNo, const std::optional<QString>& documentPath, const QString& html,
              QDate today) {
    // Only a new document rewrites wlm_filename; otherwise the stored path stays as it is.
    if (documentPath)
        return c.execute(u"update content set wlm_filename=?,html_content=?,update_date=? where content_no=?"_s,
                         {*documentPath, html, today, contentNo}) > 0;
    return c.execute(u"update content set html_content=?,update_date=? where content_no=?"_s, {html, today, contentNo}) > 0;
}

QString pageDocumentOf(db::Connection& c, int contentNo) {
    db::Recordset rs = c.query(u"select wlm_filename from content where content_no=?"_s, {contentNo});
    return rs.eof() ? QString() : rs.text(u"WLM_FILENAME"_s);
}

int attachGroup(db::Connection& c, int contentNo) {
    // A Null value or a missing row converts to 0, which falls through to the next free number.
    // That number is not reserved.
    const int group = c.scalar(u"select attach_no from content where content_no=?"_s, {contentNo}).toInt();
    return group != 0 ? group : next_attach_no(c);
}

QStringList attachedFiles(db::Connection& c, int group) {
    QStringList files;
    for (db::Recordset rs = c.query(u"select attach_no,seqno,filename from attach where attach_no=? order by seqno"_s, {group});
         !rs.eof(); rs.moveNext())
        files << rs.text(u"FILENAME"_s);
    return files;
}

void storeAttachments(db::Connection& c, int contentNo, int group, const QList<ListedFile>& list) {
    db::Transaction t(c);
    // The group's old rows are deleted first, then the unmarked files are inserted by list
    // position. For example, three files with the second one marked get seqno values 1 and 3.
    c.execute(u"delete from attach where attach_no=?"_s, {group});
    int kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).marked) continue;
        c.execute(u"insert into attach(attach_no,seqno,filename) values(?,?,?)"_s, {group, i + 1, list.at(i).path});
        ++kept;
    }
    // A group left with no kept file is unlinked by setting attach_no to 0, although its number
    // was already used for the delete.
    c.execute(u"update content set attach_no=? where content_no=?"_s, {kept > 0 ? group : 0, contentNo});
    t.commit();
}

}  // namespace contentstore
