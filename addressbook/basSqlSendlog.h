#pragma once

#include <QDateTime>
#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

// The log rows of the send jobs. Codes are texts of digits: STATUS '9' not run, '0' done, '1' failed;
// RETRYABLE '0' may be sent (again), '1' never again; DETAIL_CODE the mail error number or fax result.
// Every value is bound. Failures pass on as db::Error unless said otherwise.
namespace basSqlSendlog {

// The number of log rows of the send box; its rows go into rows.
int OpenSendlog(db::Connection& c, db::Recordset& rows, int sendboxNo);

// One log row; always true.
bool InsertSendlog(db::Connection& c, int sendboxNo, int addressNo, const QDateTime& date, const QString& name,
                   const QString& address, const QString& status, const QString& retryable,
                   const QString& detailCode, int requestNo);
// The number of the job's rows no run has got to (STATUS '9').
int CountSendlogUnsent(db::Connection& c, int sendboxNo);
// The number of the job's rows not done (STATUS other than '0'), as ERR_COUNT counts them.
int CountSendlogNotDone(db::Connection& c, int sendboxNo);
// The job's rows still to be sent (STATUS not '0', RETRYABLE '0'), by address number, into rows;
// returns how many.
int OpenSendlogToSend(db::Connection& c, db::Recordset& rows, int sendboxNo);
// The job's fax rows whose request went out without an outcome recorded (STATUS '9', FAX_REQUESTNO not 0),
// by address number, into rows; returns how many.
int OpenSendlogFaxAwaited(db::Connection& c, db::Recordset& rows, int sendboxNo);
// The fax rows of every job that hold a request number, awaited or settled (SENDBOX_NO, ADDRESS_NO,
// FAX_REQUESTNO, STATUS, RETRYABLE, DETAIL_CODE), into rows.
void OpenSendlogFaxRequestsAll(db::Connection& c, db::Recordset& rows);
// The detail code of a fax row whose request the fax program still holds.
inline constexpr char16_t kFaxHeldCode[] = u"9";
// A fax row whose request went out earlier stays unsent (STATUS '9'): held by the fax program (retry flag
// '1', detail code kFaxHeldCode: no retry sends it again), or unknown to it (retry flag '0', no detail
// code: the next run sends it).
void UpdateSendlogFaxHeld(db::Connection& c, int sendboxNo, int addressNo, bool held);
// Always true.
bool UpdateSendlogRequestNo(db::Connection& c, int sendboxNo, int addressNo, int requestNo);
// A fax result for the row of the request number (FaxStatus) or of the address (FaxStatus2): the row
// may be sent again when it is done or its code is 1, 21, 33, 34 or 35. Each writes its statement to
// the debug log. Always true.
bool UpdateSendLogFaxStatus(db::Connection& c, int sendboxNo, int requestNo, const QString& status,
                            const QString& detailCode);
bool UpdateSendLogFaxStatus2(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                             const QString& detailCode);
// A mail result: the row may always be sent again; an empty code becomes "12021" (BadAddress; in detailCode too).
// Writes five debug lines. Always true.
bool UpdateSendlogMailStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                             QString& detailCode);
// The print result. Always true.
bool UpdateSendlogStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status);
// A print result with why it failed; the row may always be printed again. Always true.
bool UpdateSendlogStatus(db::Connection& c, int sendboxNo, int addressNo, const QString& status,
                         const QString& detailCode);

}  // namespace basSqlSendlog
