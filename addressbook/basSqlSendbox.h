#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlSendbox {

// Every send box row into rows; always true.
bool OpenSendboxAll(db::Connection& c, db::Recordset& rows);
// Deletes the send box row; always true. Failures pass on as db::Error.
bool DeleteSendbox(db::Connection& c, int sendboxNo);

// Writes a job's row under the next number of the SEQNO counter SENDBOX (taken on c, so a caller's
// transaction takes back both) and returns that number. Failures pass on as db::Error.
int InsertSendbox(db::Connection& c, const QString& sendType, const QString& subject, const QDateTime& date,
                  int allCount, int errCount, int contentNo, const QString& useContent, int accountNo);
// The job's row into rows; always true.
bool OpenSendbox(db::Connection& c, db::Recordset& rows, int sendboxNo);
// Stores the number of the job's log rows not done (STATUS other than '0'); false on an error, which
// leaves ERR_COUNT as it was.
bool UpdateSendboxErrCount(db::Connection& c, int sendboxNo);

}  // namespace basSqlSendbox
