/*
 * Opens CONTENT and C_FOLDER rows by number and decides which channels a content can use from
 * which of its columns hold text. Mail needs a text or HTML body, while fax and print also accept
 * a document file name.
 */
#include "addressbook/basSqlContent.h"

#include "platform/db/Connection.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace basSqlContent {
namespace {

bool anyFilled(db::Connection& c, int contentNo, const QStringList& columns) {
    db::Recordset rows;
    OpenContent(c, rows, contentNo);
    // A missing content row gives false for every channel.
    if (rows.eof()) return false;
    for (const QString& column : columns)
        if (!rows.text(column).isEmpty()) return true;
    return false;
}

}  // namespace

bool OpenContent(db::Connection& c, db::Recordset& rows, int contentNo) {
    rows = c.query(u"SELECT * FROM CONTENT WHERE CONTENT_NO = ?"_s, {contentNo});
    return true;
}

bool OpenContentFolder(db::Connection& c, db::Recordset& rows, int contentNo) {
    rows = c.query(u"SELECT * FROM C_FOLDER WHERE CONTENT_NO = ?"_s, {contentNo});
    return true;
}

bool IsMailContent(db::Connection& c, int contentNo) {
    return anyFilled(c, contentNo, {u"TEXT_CONTENT"_s, u"HTML_CONTENT"_s});
}

bool IsFaxContent(db::Connection& c, int contentNo) {
    return anyFilled(c, contentNo, {u"TEXT_CONTENT"_s, u"HTML_CONTENT"_s, u"DOC_FILENAME"_s});
}

bool IsPrintContent(db::Connection& c, int contentNo) { return IsFaxContent(c, contentNo); }

}  // namespace basSqlContent
