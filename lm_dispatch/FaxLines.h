#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QHash>
#include <QString>

namespace db {
class Connection;
}

// Which fax line (fax::FaxProgram::line()) took each request of a fax run: "fax_lines.jsonl" in the
// program folder, one line a request ({"book", "sendbox", "address", "line"}), written before the request is
// made. The send log keeps only the request's number, which means nothing to another line: a request is
// asked after only on the line recorded for its row. The book's tables stay as they are.
namespace faxlines {

// The row's next request goes to line. False when that cannot be written down.
LM_DISPATCH_EXPORT bool Record(const QString& bookPath, int sendboxNo, int addressNo, const QString& line);

// The line last recorded for each row of the job, by address number (a row without one has none).
LM_DISPATCH_EXPORT QHash<int, QString> LinesOf(const QString& bookPath, int sendboxNo);

// Forgets the rows of the book open on c that no longer await an outcome (the other books' stay). A
// failure leaves everything as it was.
LM_DISPATCH_EXPORT void ForgetSettled(db::Connection& c);

// The file's path.
LM_DISPATCH_EXPORT QString Path();

}  // namespace faxlines
