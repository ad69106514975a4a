#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

namespace db {
class Connection;
}

// Results that a mail or print run could not write into its book (locked by another program, a failing
// disk): "pending_results.jsonl" in the program folder keeps them until the book is next opened, so a
// message the server took, or a letter the printer took, is never sent again by a retry.
namespace pendingresults {

// Adds one result of the book (its file path). False when even the file cannot be written (a full disk: the
// file then stays as it was, the other results in it too), or what it keeps cannot be read (it is then left
// as it is); why says which file and why ("<file>（<reason>）").
LM_DISPATCH_EXPORT bool Keep(const QString& bookPath, int sendboxNo, int addressNo, const QString& status,
                             const QString& detailCode, QString* why = nullptr);

// Writes the kept results of the book open on c into its send log, in one transaction, and forgets them;
// the other books' stay. Returns how many were written; a book that cannot be written keeps them all,
// and a file that cannot be read (no regular file, too large) is left alone. A file that cannot be written
// afterwards keeps them too: they are written again at the next opening, never over a row recorded sent
// since.
LM_DISPATCH_EXPORT int Apply(db::Connection& c);

// The file's path.
LM_DISPATCH_EXPORT QString PendingResultsPath();

// What a run says when it kept a result here.
LM_DISPATCH_EXPORT QString KeptMessage();

// What a run says when a result could be written neither into the book (bookFailure, the engine's text) nor
// here (why, from Keep): the address may be sent again by a retry.
LM_DISPATCH_EXPORT QString NotKeptMessage(const QString& bookFailure, const QString& why);

}  // namespace pendingresults
