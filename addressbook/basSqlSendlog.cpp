/*
 * Reads and writes SENDLOG, the per-address log of each send job, keyed by SENDBOX_NO with
 * ADDRESS_NO, or with FAX_REQUESTNO for fax results. Each Open function runs a COUNT with the same
 * filter before its query, so callers get the number of rows without walking the recordset. The
 * fax, mail and print status writers mostly share one UPDATE text. They differ in how RETRYABLE is
 * set: from faxRetryable for fax results, fixed at '0' for mail and print, and '1' for a held fax.
 * The fax and mail writers log the statement with its bound values before running it.
 */
#include "addressbook/basSqlSendlog.h"

#include "addressbook/DebugLog.h"
#include "platform/db/Connection.h"
#include "platform/mail/ErrorNumbers.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace basSqlSendlog {
namespace {

// Shared by the address-keyed writers. Its parameters are, in order, STATUS, RETRYABLE,
// DETAIL_CODE, SENDBOX_NO and ADDRESS_NO. Every Params list built for it must follow that order.
const QString kStatusByAddress =
    u"UPDATE SENDLOG SET STATUS = ?, RETRYABLE = ?, DETAIL_CODE = ? WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s;

// Returns the RETRYABLE text. Status "0" always gives "0". Otherwise the detail code decides:
// status "1" with code "21" gives "0", and with code "5" gives "1". Codes are compared as whole
// texts, so "021" does not match "21".
QString faxRetryable(const QString& status, const QString& detailCode) {
    static const QStringList again{u"1"_s, u"21"_s, u"33"_s, u"34"_s, u"35"_s};
    return status == u"0"_s || again.contains(detailCode) ? u"0"_s : u"1"_s;
}

}  // namespace

int OpenSendlog(db::Connection& c, db::Recordset& rows, int sendboxNo) {
    // The count comes from its own statement with the same WHERE clause as the query below. The
    // rows are not counted through the recordset.
    const int count = c.scalar(u"SELECT COUNT(*) AS CNT FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {sendboxNo}).toInt();
    rows = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {sendboxNo});
    return count;
}

bool InsertSendlog(db::Connection& c, int sendboxNo, int addressNo, const QDateTime& date, const QString& name,
                   const QString& address, const QString& status, const QString& retryable,
                   const QString& detailCode, int requestNo) {
    c.execute(u"INSERT INTO SENDLOG ( SENDBOX_NO,ADDRESS_NO,SEND_DATE,TO_NAME,TO_ADDRESS,STATUS,RETRYABLE,DETAIL_CODE,"
              u"FAX_REQUESTNO ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ? )"_s,
              {sendboxNo, addressNo, date, name, address, status, retryable, detailCode, requestNo});
    return true;
}

int CountSendlogUnsent(db::Connection& c, int sendboxNo) {
    return c.scalar(u"SELECT COUNT(*) AS CNT FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '9'"_s, {sendboxNo}).toInt();
}

int CountSendlogNotDone(db::Connection& c, int sendboxNo) {
    return c.scalar(u"SELECT COUNT(*) AS CNT FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS <> '0'"_s, {sendboxNo}).toInt();
}

int OpenSendlogToSend(db::Connection& c, db::Recordset& rows, int sendboxNo) {
    const int count = c.scalar(u"SELECT COUNT(*) AS CNT FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS <> '0' AND "
                               u"RETRYABLE = '0'"_s,
                               {sendboxNo})
                          .toInt();
    // ORDER BY gives the rows in address order. The count statement above needs no order.
    rows = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS <> '0' AND RETRYABLE = '0' ORDER BY ADDRESS_NO"_s,
                   {sendboxNo});
    return count;
}

int OpenSendlogFaxAwaited(db::Connection& c, db::Recordset& rows, int sendboxNo) {
    // The filter text is built once and appended to both statements, so the count and the rows
    // always use the same conditions.
    const QString where = u" FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '9' AND FAX_REQUESTNO <> 0"_s;
    const int count = c.scalar(u"SELECT COUNT(*) AS CNT"_s + where, {sendboxNo}).toInt();
    rows = c.query(u"SELECT *"_s + where + u" ORDER BY ADDRESS_NO"_s, {sendboxNo});
    return count;
}

void OpenSendlogFaxRequestsAll(db::Connection& c, db::Recordset& rows) {
    // Only the keys and the outcome columns are selected. There is no SENDBOX_NO filter, so rows
    // of every job are returned.
    rows = c.query(u"SELECT SENDBOX_NO, ADDRESS_NO, FAX_REQUESTNO, STATUS, RETRYABLE, DETAIL_CODE FROM SENDLOG "
                   u"WHERE FAX_REQUESTNO <> 0"_s);
}

void UpdateSendlogFaxHeld(db::Connection& c, int sendboxNo, int addressNo, bool held) {
    // fromUtf16 turns the char16_t array into a QString, so both branches of the conditional have
    // the same type.
    const db::Params values{u"9"_s, held ? u"1"_s : u"0"_s, held ? QString::fromUtf16(kFaxHeldCode) : QString(),
                            sendboxNo, addressNo};
    // The log line is written before execute, so it appears even when the statement throws.
    debuglog::WriteDebugLog(u"UpdateSendlogFaxHeld="_s + debuglog::StatementText(kStatusByAddress, values));
    c.execute(kStatusByAddress, values);
}

bool UpdateSendlogRequestNo(db::Connection& c, int sendboxNo, int addressNo, int requestNo) {
    c.execute(u"UPDATE SENDLOG SET FAX_REQUESTNO = ? WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s,
              {requestNo, sendboxNo, addressNo});
    return true;
}

bool UpdateSendLogFaxStatus(db::Connection& c, int sendboxNo, int requestNo, const QString& status,
                            const QString& detailCode) {
    const QString sql =
        u"UPDATE SENDLOG SET STATUS = ?, RETRYABLE = ?, DETAIL_CODE = ? WHERE SENDBOX_NO = ? AND FAX_REQUESTNO = ?"_s;
    const db::Params values{status, faxRetryable(status, detailCode), detailCode, sendboxNo, requestNo};
    debuglog::WriteDebugLog(u"UpdateSendLogFaxStatus="_s + debuglog::StatementText(sql, values));
    c.execute(sql, values);
    return true;
}

bool UpdateSendLogFaxStatus2(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                             const QString& detailCode) {
    const db::Params values{status, faxRetryable(status, detailCode), detailCode, sendboxNo, addressNo};
    debuglog::WriteDebugLog(u"UpdateSendLogFaxStatus2="_s + debuglog::StatementText(kStatusByAddress, values));
    c.execute(kStatusByAddress, values);
    return true;
}

bool UpdateSendlogMailStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                             QString& detailCode) {
    // detailCode is an in/out parameter. An empty code is replaced in the caller's string too, so
    // the caller sees the code that was stored.
    if (detailCode.isEmpty()) detailCode = QString::number(mail::errors::BadAddress);
    const db::Params values{status, u"0"_s, detailCode, sendboxNo, addressNo};
    debuglog::WriteDebugLog(QStringList{u"------------------------------------"_s,
                                        u"sql="_s + debuglog::StatementText(kStatusByAddress, values),
                                        u"detail="_s + detailCode, u"sendbox_no="_s + QString::number(sendboxNo),
                                        u"address_no="_s + QString::number(addressNo)});
    c.execute(kStatusByAddress, values);
    return true;
}

bool UpdateSendlogStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status) {
    // Only STATUS is written. RETRYABLE and DETAIL_CODE keep their earlier values.
    c.execute(u"UPDATE SENDLOG SET STATUS = ? WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s, {status, sendboxNo, addressNo});
    return true;
}

bool UpdateSendlogStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                         const QString& detailCode) {
    // Same statement as the mail writer, but the code is stored as given, even when it is empty.
    c.execute(kStatusByAddress, {status, u"0"_s, detailCode, sendboxNo, addressNo});
    return true;
}

}  // namespace basSqlSendlog
