#pragma once

#include "lm_dispatch/lm_dispatch_export.h"
#include "platform/files/RegularFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

// Which fax line (fax::FaxProgram::line()) took each request of a fax run, and what became of it:
// "fax_lines.jsonl" in the program folder, one JSON object a line. A request's first entry ({"book", "made",
// "job", "sendbox", "address", "request", "fax", "hand_over", "line", "tag", "file"}) is written before its number is
// stored in its row, so the file knows of every hand-over even where the book's file does not; later entries
// of the same hand-over ("hand_over": its own name, as a line may number a later request as it numbered an
// earlier one) add what the program needs kept of it ("mark"), that it was taken back ("taken_back", and
// "may_go" when its line's sender may have had it in hand) or what
// it came to ("outcome", "code", "settled"). Entries written before hand-overs were named belong to the last
// request begun before them under the same number for the same row. The send log keeps only the request's number, which
// means nothing to another line: a request is asked after only on the line recorded for it. An entry belongs
// to its book by what the book's file carries wherever it goes (a rename, a move, a copy): the book's and
// the job's own creation stamps (INFO.CREATEDB_DATE, SENDBOX.SEND_DATE), the row's address and fax number
// and the request's number; "book" is the path it was written under and "file" the file's identity on its
// disk: an entry of another file (neither) is taken only for a row that holds its number (a copy). The book's
// tables stay as they are.
namespace faxlines {

// What ties a job's requests to their book.
struct Job {
    QString bookPath;  // bookFileKey of the book's file as opened now
    QString bookFile;  // the file's identity on its disk (device and inode): it stays through a rename or a move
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
    QString handOver = {};  // which hand-over under that number (Record names it); empty for one recorded unnamed
    QString tag = {};       // the tag the request went out with (fax::Recipient::tag); empty when not recorded
};

// A name for a hand-over not yet recorded (the request's tag is made from it before the request is made).
LM_DISPATCH_EXPORT QString NewHandOver();

// What the file says of one request.
struct Recorded {
    int requestNo = 0;
    QString handOver;
    QString line;
    QString mark;            // the program's hand-over mark, once delivered
    bool takenBack = false;  // called off before it went out
    // Taken back from where its line's sender may have had it in hand (a fax folder's letter, at the run's
    // end): it may have gone all the same.
    bool mayGo = false;
    bool settled = false;    // its outcome below, as a run recorded it
    bool normal = false;
    QString code;
    QString tag;             // the tag it went out with; empty for one recorded before requests had their own
    // Written for another file than the book open now (neither its path nor its identity): a copy's
    // original, or another book made from the same file whose job has the same keys.
    bool foreign = false;
};

// What the file says of a row: the request its own number names (the last handed over under that number),
// and the last request handed over for it (a later one than the row's when the row's number did not reach
// the book's file).
struct RowRecord {
    std::optional<Recorded> own;
    std::optional<Recorded> last;
};

// The request went to line: a hand-over of its own, whatever number the line gave it (named by the
// request's handOver, or by a new name when it has none), with the tag it went out with. The request as
// recorded (the later entries of it go by that name); none when that cannot be written down, why then
// saying why ("ディスクの空きが足りません", the system's text).
LM_DISPATCH_EXPORT std::optional<Request> Record(const Job& job, const Request& request, const QString& line,
                                                 QString* why = nullptr);
// The request was delivered; mark is what the program needs kept of it (nothing is written for none).
LM_DISPATCH_EXPORT bool RecordHandOver(const Job& job, const Request& request, const QString& mark);
// The request was taken back (withdrawn) before it went out; mayGo: from where the line's sender may have had
// it in hand (it may go all the same).
LM_DISPATCH_EXPORT bool RecordTakenBack(const Job& job, const Request& request, bool mayGo = false);
// What the request came to: a copy of the book, or the book itself when its file lost the row, settles
// from it.
LM_DISPATCH_EXPORT bool RecordOutcome(const Job& job, const Request& request, bool normal, const QString& code);

// What the file knows of each of the job's rows, by address number; none when the file cannot be read (why
// names it and says why, fault what kept it from being read).
LM_DISPATCH_EXPORT std::optional<QHash<int, RowRecord>> RecordsOf(const Job& job, const QList<Request>& rows,
                                                                   QString* why = nullptr,
                                                                   files::OpenFault* fault = nullptr);

// The line recorded for each of the job's requests, by address number; a request without a line recorded
// for it has none.
LM_DISPATCH_EXPORT QHash<int, QString> LinesOf(const Job& job, const QList<Request>& requests);

// How long a settled request's outcome is kept for the copies of its book: as long as Debian's HylaFAX
// server keeps a finished job in its done queue (faxqclean -j 3024000 weekly), after which a fax server
// could not have told it either.
inline constexpr int kSettledKeptDays = 35;

// Tidies the file after a run on the book open on c: the entries of each request are merged into one; the
// outcome the book holds for a request whose own is not written down is added; a request the book no longer
// holds (sent again since, or a later request under its number) is forgotten; a settled request is
// forgotten kSettledKeptDays after it settled, whichever book it belongs to. Only the entries of the book's
// own file are matched with its rows (by the file's identity, or its path for entries written before
// identities were kept): another file's (a copy's original, another book made from the same file) are left
// to that file. A failure leaves everything as it was; false (why naming the file and saying why) when the
// tidied record, or its lock, could not be written.
LM_DISPATCH_EXPORT bool ForgetSettled(db::Connection& c, QString* why = nullptr);

// The file's path.
LM_DISPATCH_EXPORT QString Path();

// The file is read whole, within jsonlines::kMaxBytes; the program keeps it well within that bound itself.
// An entry that would take it past kTidyAtBytes first tidies it: each hand-over's entries merged into one,
// then, while it is still above kTidyToBytes, settled requests forgotten, the longest settled first, but
// for those of the entry's own job (what its run has just recorded). A request still awaiting its outcome
// is never forgotten so; a record those keep above kTidyAtBytes is tidied again only once it has grown by
// kTidyAgainBytes since (its first line keeps the size the tidy left), or would pass the bound with what was
// added since; an entry that would still take the file past the bound is refused (the run stops) rather
// than leave a record no run could read.
inline constexpr qint64 kTidyAtBytes = qint64(48) << 20;
inline constexpr qint64 kTidyToBytes = qint64(32) << 20;
inline constexpr qint64 kTidyAgainBytes = qint64(4) << 20;

}  // namespace faxlines
