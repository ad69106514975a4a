#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QHash>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

// Which fax line (fax::FaxProgram::line()) took each request of a fax run: "fax_lines.jsonl" in the
// program folder, one line a request ({"book", "made", "job", "sendbox", "address", "request", "fax", "line"}),
// written before the request's number is stored in its row. The send log keeps only the request's number,
// which means nothing to another line: a request is asked after only on the line recorded for it. An entry
// belongs to its book by what the book's file carries wherever it goes (a rename, a move, a copy): the
// book's and the job's own creation stamps (INFO.CREATEDB_DATE, SENDBOX.SEND_DATE), the request's number
// and the row's fax number; "book" is the path it was written under. The book's tables stay as they are.
namespace faxlines {

// What ties a job's requests to their book.
struct Job {
    QString bookPath;  // bookFileKey of the book's file as opened now
    QString bookMade;  // INFO.CREATEDB_DATE
    QString jobMade;   // SENDBOX.SEND_DATE of the job
    int sendboxNo = 0;
};

// The job's key in the book open on c. Throws db::Error.
LM_DISPATCH_EXPORT Job JobOf(db::Connection& c, int sendboxNo);

// A row's request, as the row keeps it.
struct Request {
    int addressNo = 0;
    int requestNo = 0;
    QString faxNumber;  // TO_ADDRESS
};

// The request went to line. False when that cannot be written down.
LM_DISPATCH_EXPORT bool Record(const Job& job, const Request& request, const QString& line);

// The line recorded for each of the job's requests, by address number; a request without a line recorded
// for it has none.
LM_DISPATCH_EXPORT QHash<int, QString> LinesOf(const Job& job, const QList<Request>& requests);

// Forgets the requests of the book open on c that no longer await an outcome there, unless a copy of the
// book still lying under the path they were written from may await them (the other books' stay). A failure
// leaves everything as it was.
LM_DISPATCH_EXPORT void ForgetSettled(db::Connection& c);

// The file's path.
LM_DISPATCH_EXPORT QString Path();

}  // namespace faxlines
