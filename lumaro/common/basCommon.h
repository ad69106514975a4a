#pragma once

#include <QString>

namespace db {
class Recordset;
}

// The main program's common database routines, carried by the sending engine too.
namespace basCommon {

// The connection string of a book or of base.mdb, with the database password of the settings.
QString MakeConnectString(const QString& path);

// The next number of a SEQNO counter, already stored: the counter is raised, then read, on a
// connection of its own. Throws db::Error for an unknown counter or a missing SEQNO row.
int NextSeqNo(const QString& connectionString, const QString& counter);

// The text with every single quote doubled, to stand between single quotes in SQL.
QString EscapeQuote(const QString& text);

// The column's value as text; "" for Null or any failure.
QString GetFieldText(const db::Recordset& rows, const QString& column);

}  // namespace basCommon
