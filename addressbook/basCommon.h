#pragma once

#include <QString>

class QWidget;

namespace db {
class Connection;
class Recordset;
}  // namespace db

// The main program's common database routines, carried by the sending engine too.
namespace basCommon {

// The connection string of a book or of base.mdb, with the database password of the settings.
QString MakeConnectString(const QString& path);

// The next number of a SEQNO counter, already stored: the counter is raised and read in one immediate
// transaction, so that connections of other processes never get the same number. Throws db::Error for
// an unknown counter, a missing SEQNO row, or a book that cannot be written. The first form opens a
// connection of its own.
int NextSeqNo(const QString& connectionString, const QString& counter);
int NextSeqNo(db::Connection& c, const QString& counter);

// The text with every single quote doubled, to stand between single quotes in SQL.
QString EscapeQuote(const QString& text);

// The column's value as text; "" for Null or any failure.
QString GetFieldText(const db::Recordset& rows, const QString& column);

// "true" or "false", as FIELD.HIDDEN is written.
QString BoolText(bool value);

// The account's text signature after two line breaks, or "" (no signature, no account, any failure).
QString GetAccountSignature(db::Connection& base, int account);

// True when the CONTENT row's ATTACH_NO is 1 or more; false for 0 or less, Null or any failure.
bool HasAttachment(const db::Recordset& content);

// The input method state of a window (0 closes, any other value opens).
void SetImeOpen(QWidget* window, int open);
bool GetImeOpen(const QWidget* window);

}  // namespace basCommon
