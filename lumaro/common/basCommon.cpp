/*
 * Database helpers shared by the main program: connection strings built with the configured
 * password, counters in the single SEQNO row, quoting for SQL text, and reading columns leniently.
 */
#include "basCommon.h"

#include "Connection.h"
#include "ConnectionString.h"
#include "DatabasePassword.h"
#include "Error.h"
#include "SeqNo.h"

using namespace Qt::StringLiterals;

namespace basCommon {

QString MakeConnectString(const QString& path) { return db::makeConnectionString(path, databasePassword()); }

int NextSeqNo(const QString& connectionString, const QString& counter) {
    // The counter name is spliced straight into the statement, so only names that seqno::isCounter
    // accepts get this far.
    if (!seqno::isCounter(counter)) throw db::Error(u"SEQNO に項目がありません: "_s + counter);
    db::Connection c(connectionString);
    // Raising the counter before reading it means the value returned is the one now stored.
    c.execute(u"UPDATE SEQNO SET %1 = %1+1 WHERE SEQNO_ID='00000000'"_s.arg(counter));
    db::Recordset rows = c.query(u"SELECT * FROM SEQNO WHERE SEQNO_ID='00000000'"_s);
    if (rows.eof()) throw db::Error(u"SEQNO の行がありません"_s);
    return rows.value(counter).toInt();
}

QString EscapeQuote(const QString& text) {
    QString out = text;
    return out.replace(u'\'', u"''"_s);
}

QString GetFieldText(const db::Recordset& rows, const QString& column) {
    try {
        return rows.text(column);
    } catch (const db::Error&) {
        return {};
    }
}

}  // namespace basCommon
