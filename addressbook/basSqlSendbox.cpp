/*
 * Reads, adds and deletes SENDBOX rows, one row per send job, and keeps each job's ERR_COUNT in
 * step with its SENDLOG rows. InsertSendbox takes its number from basCommon::NextSeqNo before
 * inserting. UpdateSendboxErrCount recounts through basSqlSendlog instead of adjusting the stored
 * value.
 */
#include "addressbook/basSqlSendbox.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendlog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace basSqlSendbox {

bool OpenSendboxAll(db::Connection& c, db::Recordset& rows) {
    rows = c.query(u"SELECT * FROM SENDBOX"_s);
    return true;
}

bool DeleteSendbox(db::Connection& c, int sendboxNo) {
    c.execute(u"DELETE FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {sendboxNo});
    return true;
}

int InsertSendbox(db::Connection& c, const QString& sendType, const QString& subject, const QDateTime& date,
                  int allCount, int errCount, int contentNo, const QString& useContent, int accountNo) {
    // The number is taken before the insert so the same value is both stored in SENDBOX_NO and
    // returned to the caller.
    const int number = basCommon::NextSeqNo(c, u"SENDBOX"_s);
    c.execute(u"INSERT INTO SENDBOX ( SENDBOX_NO,CONTENT_TYPE,SUBJECT,SEND_DATE,ALL_COUNT,ERR_COUNT,CONTENT_NO,"
              u"USE_CONTENT, ACCOUNT_NO ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ? )"_s,
              {number, sendType, subject, date, allCount, errCount, contentNo, useContent, accountNo});
    return number;
}

bool OpenSendbox(db::Connection& c, db::Recordset& rows, int sendboxNo) {
    rows = c.query(u"SELECT * FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {sendboxNo});
    return true;
}

bool UpdateSendboxErrCount(db::Connection& c, int sendboxNo) {
    try {
        // The count and the update run as two separate statements. A db::Error from either one is
        // caught and reported as false.
        const int count = basSqlSendlog::CountSendlogNotDone(c, sendboxNo);
        c.execute(u"UPDATE SENDBOX SET ERR_COUNT = ? WHERE SENDBOX_NO = ?"_s, {count, sendboxNo});
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

}  // namespace basSqlSendbox
