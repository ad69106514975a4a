#pragma once

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlContent {

// The content's row, or the content library's node of it, into rows; always true.
bool OpenContent(db::Connection& c, db::Recordset& rows, int contentNo);
bool OpenContentFolder(db::Connection& c, db::Recordset& rows, int contentNo);

// Whether the content can go out as mail (a text or HTML body) or as fax and print (a body or a
// document file). False for a content that does not exist.
bool IsMailContent(db::Connection& c, int contentNo);
bool IsFaxContent(db::Connection& c, int contentNo);
bool IsPrintContent(db::Connection& c, int contentNo);

}  // namespace basSqlContent
