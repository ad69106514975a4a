#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace db {
class Connection;
}

// Results that a mail or print run could not write into its book (locked by another program, a failing
// disk): "pending_results.jsonl" in the program folder keeps them until the book takes them, so a message
// the server took, or a letter the printer took, is never sent again by a retry.
namespace pendingresults {

// Adds one result of the book (its file path). False when even the file cannot be written (a full disk: the
// file then stays as it was, the other results in it too), or what it keeps cannot be read (it is then left
// as it is); why says which file and why ("<file>（<reason>）").
LM_DISPATCH_EXPORT bool Keep(const QString& bookPath, int sendboxNo, int addressNo, const QString& status,
                             const QString& detailCode, QString* why = nullptr);

// The book's kept results that it did not take, and why (the engine's text).
struct Waiting {
    int count = 0;
    QString refusal;
};

// Writes the kept results of the book open on c into its send log, in one transaction, and forgets them;
// the other books' stay. Returns how many were written; a book that cannot be written keeps them all (and
// waiting says how many and why), and a file that cannot be read (no regular file, too large) is left alone.
// A file that cannot be written afterwards keeps them too: they are written again at the next opening,
// never over a row recorded sent since.
LM_DISPATCH_EXPORT int Apply(db::Connection& c, Waiting* waiting = nullptr);

// What a run of a job leaves out for its kept results: the addresses whose kept result the book does not
// hold yet (a message or a letter may have gone), and why the book did not take them.
struct Held {
    QSet<int> addresses;
    QString refusal;

    // Takes those rows (each with its addressNo) out of rows; what to tell of them, empty when none were.
    template <class Row>
    QString leaveOut(std::vector<Row>& rows) const;
};

// Before a run of job sendboxNo on the book open on c sends anything: writes the kept results the book takes
// (Apply) and gives what the run must leave, whatever started it. nullopt when the kept results cannot be
// read: nothing can be told of what went out, so nothing is sent; notice then says so, naming the file.
LM_DISPATCH_EXPORT std::optional<Held> HeldBack(db::Connection& c, int sendboxNo, QString* notice);

// The file's path.
LM_DISPATCH_EXPORT QString PendingResultsPath();

// What a run says when it kept a result here.
LM_DISPATCH_EXPORT QString KeptMessage();

// What a run says when a result could be written neither into the book (bookFailure, the engine's text) nor
// here (why, from Keep): the address may be sent again by a retry.
LM_DISPATCH_EXPORT QString NotKeptMessage(const QString& bookFailure, const QString& why);

// What the user is told of kept results the book does not take (at its opening, or of the rows a run
// leaves): they still wait, their addresses are not sent again until they are written, and why.
LM_DISPATCH_EXPORT QString WaitingMessage(int count, const QString& refusal);

template <class Row>
QString Held::leaveOut(std::vector<Row>& rows) const {
    const auto left = std::erase_if(rows, [this](const Row& row) { return addresses.contains(row.addressNo); });
    return left > 0 ? WaitingMessage(static_cast<int>(left), refusal) : QString();
}

}  // namespace pendingresults
