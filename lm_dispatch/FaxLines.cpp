#include "lm_dispatch/FaxLines.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/ServedWork.h"
#include "platform/db/Connection.h"
#include "platform/files/PrivateFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QLockFile>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace faxlines {
namespace {

// Why a write in the program folder failed, for the message that names the file.
QString writeFailure(int error) { return files::writeProblem(error, forms::programFolder()); }

// This process's work on the record goes one at a time (a run's, and an outcome recorded while the run's
// work waits on a thread of its own): the lock file, which keeps other programs off, does not tell this
// process's holders apart.
std::mutex& heldInThisProcess() {
    static std::mutex held;
    return held;
}

// The record held against this process's other work on it and against other programs (runs of other books
// write the same file).
struct Locked {
    std::unique_lock<std::mutex> here{heldInThisProcess()};
    QLockFile file{Path() + u".lock"_s};
};

// None when the lock cannot be had, why then saying why.
std::unique_ptr<Locked> locked(QString* why = nullptr) {
    auto lock = std::make_unique<Locked>();
    if (lock->file.tryLock(10000)) return lock;
    const int error = errno;
    if (why)
        *why = lock->file.error() == QLockFile::LockFailedError ? u"ほかのプログラムが記録中のまま応答しません"_s
                                                                 : writeFailure(error);
    return nullptr;
}

QString bookMadeOf(db::Connection& c) {
    return c.scalar(u"SELECT CREATEDB_DATE FROM INFO WHERE DB_CODE = 'LUMARO'"_s).toString();
}

// Entries written before requests were kept by number name their book by its path alone.
bool byPathOnly(const QJsonObject& o) { return !o.contains(u"request"_s); }

const QString kSettled = u"settled"_s;

const QString kHandOver = u"hand_over"_s;

const QString kMayGo = u"may_go"_s;

// What names a request number of one row of one book. A line may number a later request as it numbered an
// earlier one (a server set up afresh): the number alone never names a hand-over.
QString requestKey(const QJsonObject& o) {
    return QStringList{o[u"made"_s].toString(), o[u"job"_s].toString(), QString::number(o[u"sendbox"_s].toInt()),
                       QString::number(o[u"address"_s].toInt()), QString::number(o[u"request"_s].toInt()),
                       o[u"fax"_s].toString()}
        .join(QChar(0x1f));
}

// The record's entries gathered per hand-over, each group in the order of its first entry. An entry naming
// its hand-over joins the others naming it. One written before hand-overs were named joins the last one
// begun under its request key without a name, and its line entry begins one: so a later request under an
// old number inherits nothing from the old one. Entries by path alone stand by themselves.
QList<QList<QJsonObject>> handOvers(const QList<QJsonObject>& entries) {
    QList<QList<QJsonObject>> groups;
    QHash<QString, qsizetype> named;     // hand-over → its group
    QHash<QString, qsizetype> unnamed;   // request key → the last group begun without a name
    for (const QJsonObject& o : entries) {
        if (byPathOnly(o)) {
            groups.append({o});
            continue;
        }
        const QString id = o[kHandOver].toString();
        QHash<QString, qsizetype>& index = id.isEmpty() ? unnamed : named;
        const QString key = id.isEmpty() ? requestKey(o) : id;
        const auto at = index.constFind(key);
        if (at == index.constEnd() || (id.isEmpty() && o.contains(u"line"_s))) {
            index.insert(key, groups.size());
            groups.append({o});
        } else {
            groups[*at].append(o);
        }
    }
    return groups;
}

void mergeInto(Recorded& r, const QJsonObject& o) {
    r.requestNo = o[u"request"_s].toInt();
    if (o.contains(kHandOver)) r.handOver = o[kHandOver].toString();
    if (o.contains(u"line"_s)) r.line = o[u"line"_s].toString();
    if (o.contains(u"mark"_s)) r.mark = o[u"mark"_s].toString();
    if (o.contains(u"tag"_s)) r.tag = o[u"tag"_s].toString();
    if (o[u"taken_back"_s].toBool()) r.takenBack = true;
    if (o[kMayGo].toBool()) r.mayGo = true;
    if (o.contains(u"outcome"_s)) {
        r.settled = true;
        r.normal = o[u"outcome"_s].toString() == u"0"_s;
        r.code = o[u"code"_s].toString();
    }
}

// Whether the file ends inside a line. Read as the record is (a regular file only, never waited on).
bool endsMidLine(const QString& path) {
    const int fd = files::openRegularFile(path, files::Links::Refuse);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    const bool cut = size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
    ::close(fd);
    return cut;
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// Each hand-over's entries merged into its first.
QList<QJsonObject> mergedHandOvers(const QList<QJsonObject>& entries) {
    QList<QJsonObject> merged;
    for (const QList<QJsonObject>& group : handOvers(entries)) {
        QJsonObject into = group.first();
        for (qsizetype i = 1; i < group.size(); ++i)
            for (auto it = group[i].constBegin(); it != group[i].constEnd(); ++it)
                if (it.key() != u"book"_s) into.insert(it.key(), it.value());
        merged << into;
    }
    return merged;
}

// The record's size on its disk, never through a link; 0 when there is none.
qint64 recordSize() {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path()).constData(), &st) != 0) return 0;
    return st.st_size;
}

const QString kTidied = u"tidied"_s;

// The size a tidy left a large record at, which its first line keeps; 0 when none is written there.
qint64 tidiedSize() {
    const std::optional<QByteArray> head = files::readRegularFile(Path(), 256, files::Links::Refuse);
    if (!head) return 0;
    return QJsonDocument::fromJson(head->left(head->indexOf('\n'))).object().value(kTidied).toInteger();
}

bool isTidied(const QJsonObject& o) { return o.contains(kTidied); }

// For work no stop may call off.
const std::atomic<bool> kToItsEnd = false;

// Replaces the record whole with the lines (none removes it); one left large starts with its own size
// (tidiedSize). False (why saying why) when it cannot be written: it then stays as it was, as it does when
// callOff is raised before the new file is in place (true then: nothing to say).
bool writeLines(QByteArray bytes, const std::atomic<bool>& callOff, QString* why = nullptr) {
    if (callOff) return true;
    if (bytes.isEmpty()) return jsonlines::write(Path(), {}, why);
    if (bytes.size() > kTidyToBytes) {
        qint64 size = bytes.size();
        for (int i = 0; i < 3; ++i) size = bytes.size() + jsonlines::line(QJsonObject{{kTidied, size}}).size();
        bytes.prepend(jsonlines::line(QJsonObject{{kTidied, size}}));
    }
    files::WholeFile file(Path(), files::Replaced::Private);
    if (file.write(bytes) && (callOff || file.commit())) return true;
    if (why) *why = file.problem();
    return false;
}

// Appends lines to the record (held by the caller), synced. A line a power cut left half written stays a
// line of its own: nothing is glued to it. An append that fails part way is cut off again, leaving the record
// as it was; false then, why saying why.
bool appendLines(const QByteArray& lines, QString* why = nullptr) {
    const qint64 before = recordSize();
    const QByteArray bytes = (endsMidLine(Path()) ? QByteArray("\n") : QByteArray()) + lines;
    files::PrivateFile f;
    if (!f.open(Path(), files::PrivateFile::Use::Append)) {
        if (why) *why = f.problem();
        return false;
    }
    if (f.write(bytes) && f.sync()) return true;
    const int error = errno;
    f.truncate(before);
    if (why) *why = writeFailure(error);
    return false;
}

// Whether the entry is one of the job's requests (of this book or a copy).
bool ofJob(const QJsonObject& o, const Job& job) {
    return o[u"made"_s].toString() == job.bookMade && o[u"job"_s].toString() == job.jobMade &&
           o[u"sendbox"_s].toInt() == job.sendboxNo;
}

// Brings the record (under its lock) down before it fills: entries merged per hand-over, then settled
// requests forgotten, the longest settled first, until it is back within kTidyToBytes. The requests of the
// job at hand stay: what its run has just recorded is what a copy of the book, or the book itself when its
// file loses a row, settles from. A record that cannot be read or written stays as it is, as it does when
// callOff is raised before the tidied record is in place.
void tidyToFit(const Job& sparing, const std::atomic<bool>& callOff) {
    const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path(), nullptr, nullptr, &callOff);
    if (!entries || callOff) return;
    QList<QJsonObject> merged = mergedHandOvers(*entries);
    merged.removeIf(isTidied);
    QList<QByteArray> lines;
    lines.reserve(merged.size());
    qint64 total = 0;
    for (const QJsonObject& o : merged) total += lines.emplace_back(jsonlines::line(o)).size();
    QList<bool> forgotten(merged.size(), false);
    if (total > kTidyToBytes && !callOff) {
        QList<std::pair<QDateTime, qsizetype>> settled;
        for (qsizetype i = 0; i < merged.size(); ++i)
            if (merged[i].contains(kSettled) && !ofJob(merged[i], sparing))
                settled.append({QDateTime::fromString(merged[i][kSettled].toString(), Qt::ISODate), i});
        std::stable_sort(settled.begin(), settled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [when, i] : settled) {
            if (total <= kTidyToBytes) break;
            total -= lines[i].size();
            forgotten[i] = true;
        }
    }
    QByteArray bytes;
    bytes.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!forgotten[i]) bytes += lines[i];
    writeLines(bytes, callOff);
}

// The entry is written beside the window, which is served meanwhile (ServedWork): the lock may be another
// program's for a while, and an entry may tidy a large record first.
bool append(const Job& job, const Request& request, const QJsonObject& facts, QString* why = nullptr) {
    QJsonObject entry{{u"book"_s, job.bookPath},         {u"made"_s, job.bookMade},
                      {u"job"_s, job.jobMade},           {u"sendbox"_s, job.sendboxNo},
                      {u"address"_s, request.addressNo}, {u"request"_s, request.requestNo},
                      {u"fax"_s, request.faxNumber}};
    if (!request.handOver.isEmpty()) entry.insert(kHandOver, request.handOver);
    for (auto it = facts.constBegin(); it != facts.constEnd(); ++it) entry.insert(it.key(), it.value());
    const QByteArray line = jsonlines::line(entry);
    return servedwork::run([&](const std::atomic<bool>& callOff) {
        const auto fail = [why](const QString& text) {
            if (why) *why = text;
            return false;
        };
        try {
            QString lockFailure;
            const auto lock = locked(&lockFailure);
            if (!lock) return fail(lockFailure);
            // The record stays readable whole: it is tidied before it fills, and never taken past the bound.
            // What awaits its outcome cannot be forgotten, so a record kept large by it is tidied again only
            // once it has grown well past what the last tidy left, or would pass the bound with what came
            // since. A stop calls off a tidy the entry does not need to fit.
            const qint64 adding = line.size() + 1;
            if (const qint64 size = recordSize(); size + adding > kTidyAtBytes) {
                const qint64 tidied = tidiedSize();
                const bool needed = size + adding > jsonlines::kMaxBytes && size > tidied;
                if (needed || size >= tidied + kTidyAgainBytes) tidyToFit(job, needed ? kToItsEnd : callOff);
            }
            if (recordSize() + adding > jsonlines::kMaxBytes)
                return fail(u"送信結果を待っているFAXが多すぎるため、記録が上限（%1 バイト）に達しています"_s.arg(
                    QLocale(QLocale::English).toString(qint64(jsonlines::kMaxBytes))));
            // Synced before the book records the request: after a power cut the record still knows what was
            // handed over.
            return appendLines(line, why);
        } catch (const std::runtime_error&) {  // no program folder
            return fail(u"プログラムのフォルダーがありません"_s);
        }
    });
}

// What the record says of the job's rows (byAddress): each address's hand-overs merged, in the order they
// were made, and the line an entry by path names. None when the record cannot be read (why and fault say
// why) or callOff is raised; nothing known without a program folder.
struct Gathered {
    QHash<int, QList<Recorded>> requests;
    QHash<int, QString> byPath;
};
std::optional<Gathered> gather(const Job& job, const QHash<int, const Request*>& byAddress,
                               const std::atomic<bool>& callOff, QString* why, files::OpenFault* fault) {
    Gathered found;
    try {
        const auto lock = locked();
        const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path(), why, fault, &callOff);
        if (!entries || callOff) return std::nullopt;
        for (const QList<QJsonObject>& group : handOvers(*entries)) {
            const QJsonObject& o = group.first();
            const int address = o[u"address"_s].toInt();
            const Request* r = byAddress.value(address);
            if (o[u"sendbox"_s].toInt() != job.sendboxNo || !r) continue;
            if (byPathOnly(o)) {
                if (o[u"book"_s].toString() == job.bookPath) found.byPath.insert(address, o[u"line"_s].toString());
                continue;
            }
            if (o[u"made"_s].toString() != job.bookMade || o[u"job"_s].toString() != job.jobMade ||
                o[u"fax"_s].toString() != r->faxNumber)
                continue;
            Recorded recorded;
            bool mayGoWritten = false;
            for (const QJsonObject& e : group) {
                mergeInto(recorded, e);
                mayGoWritten = mayGoWritten || e.contains(kMayGo);
            }
            // Entries written before it was said: a letter taken back after its hand-over may have gone.
            if (!mayGoWritten) recorded.mayGo = recorded.takenBack && !recorded.mark.isEmpty();
            const QString file = o[u"file"_s].toString();
            recorded.foreign = o[u"book"_s].toString() != job.bookPath && (file.isEmpty() || file != job.bookFile);
            found.requests[address].append(recorded);
        }
    } catch (const std::runtime_error&) {  // no program folder
    }
    return found;
}

// The identity of the book's file on its disk; empty when it cannot be read.
QString fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return u"%1:%2"_s.arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// A row's request as the book holds it.
struct Held {
    int requestNo = 0;
    QString status, retryable, code;
};

// What the book open on a connection holds of its fax requests, for the tidy after a run.
struct BookHolds {
    QHash<std::pair<int, int>, Held> rows;  // (sendbox, address) → the row's request
    QHash<int, QString> jobs;               // sendbox → SEND_DATE
    QString made;
    QString path;
    QString file;
    QDateTime expired;  // a request settled before this is forgotten
};

// Read on the connection's thread, whose window is served between rows (ServedWork). Throws db::Error.
BookHolds holdsOf(db::Connection& c) {
    const ServedWork* const served = ServedWork::current();
    QElapsedTimer sinceServed;
    sinceServed.start();
    const auto serve = [&] {
        if (!served || sinceServed.elapsed() < servedwork::kServeEvery.count()) return;
        served->serve();
        sinceServed.restart();
    };
    BookHolds book;
    const auto text = [](const db::Recordset& rs, const QString& column) { return basCommon::GetFieldText(rs, column); };
    db::Recordset rows;
    basSqlSendlog::OpenSendlogFaxRequestsAll(c, rows);
    for (; !rows.eof(); rows.moveNext(), serve())
        book.rows.insert({text(rows, u"SENDBOX_NO"_s).toInt(), text(rows, u"ADDRESS_NO"_s).toInt()},
                         {text(rows, u"FAX_REQUESTNO"_s).toInt(), text(rows, u"STATUS"_s), text(rows, u"RETRYABLE"_s),
                          text(rows, u"DETAIL_CODE"_s)});
    db::Recordset boxes;
    basSqlSendbox::OpenSendboxAll(c, boxes);
    for (; !boxes.eof(); boxes.moveNext(), serve())
        book.jobs.insert(text(boxes, u"SENDBOX_NO"_s).toInt(), text(boxes, u"SEND_DATE"_s));
    book.made = bookMadeOf(c);
    book.path = bookFileKey(c.dataSource());
    book.file = fileIdentity(book.path);
    book.expired = QDateTime::currentDateTimeUtc().addDays(-kSettledKeptDays);
    return book;
}

// The entry that adds an outcome to a named hand-over's entries.
QJsonObject outcomeEntry(const QJsonObject& merged) {
    QJsonObject entry;
    for (const QString& key : {u"book"_s, u"made"_s, u"job"_s, u"sendbox"_s, u"address"_s, u"request"_s, u"fax"_s, kHandOver})
        entry.insert(key, merged[key]);
    for (const QString& key : {u"outcome"_s, u"code"_s, kSettled}) entry.insert(key, merged[key]);
    return entry;
}

// ForgetSettled's work on the record, under its lock. The record is written again only when something in
// it is forgotten: outcomes the book adds to it are appended (only those of hand-overs recorded unnamed, which
// an appended entry could not name, go in by writing it again). True when there was nothing to write or it
// was written, or callOff was raised before (the record as it was).
bool tidyAfterRun(const BookHolds& book, const std::atomic<bool>& callOff, QString* why) {
    const auto failed = [why](const QString& problem) {
        if (why) *why = Path() + u'（' + problem + u'）';
        return false;
    };
    QString lockFailure;
    const auto lock = locked(&lockFailure);
    if (!lock) return failed(lockFailure);
    const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path(), nullptr, nullptr, &callOff);
    if (!entries || callOff) return true;  // left to the run that says so, or called off
    QList<QJsonObject> merged = mergedHandOvers(*entries);
    QList<QJsonObject> kept;
    bool forgot = false;
    QList<QJsonObject> outcomes;  // of named hand-overs, to append
    bool unnamedOutcome = false;
    QHash<QString, bool> standing;        // path → whether a file stands there
    QSet<std::pair<int, int>> seen;       // rows of entries by path, of which only the last line counts
    QSet<std::pair<int, int>> heldLater;  // rows whose own request was handed over after the entry at hand
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        QJsonObject& o = *it;
        const int sendbox = o[u"sendbox"_s].toInt();
        const std::pair<int, int> row{sendbox, o[u"address"_s].toInt()};
        const Held rowHolds = book.rows.value(row);
        const QString writtenFrom = o[u"book"_s].toString();
        if (byPathOnly(o)) {
            const bool awaited = rowHolds.status == u"9"_s && rowHolds.requestNo != 0;
            if (writtenFrom == book.path && (!awaited || seen.contains(row))) {
                forgot = true;
                continue;
            }
            if (writtenFrom == book.path) seen.insert(row);
            kept.prepend(o);
            continue;
        }
        // Only this book's file speaks for the entry: another book made from the same file, whose job was
        // prepared in the same second under the same numbers, has keys like its own. An entry is this
        // file's by its identity (a rename or a move keeps it) or, written before identities were kept,
        // by its path, or once no file is left there.
        const QString writtenFile = o.value(u"file"_s).toString();
        bool thisFile = writtenFrom == book.path || (!writtenFile.isEmpty() && writtenFile == book.file);
        if (!thisFile && writtenFile.isEmpty()) {
            auto at = standing.find(writtenFrom);
            if (at == standing.end()) at = standing.insert(writtenFrom, QFileInfo::exists(writtenFrom));
            thisFile = !*at;
        }
        const bool ours = thisFile && o[u"made"_s].toString() == book.made &&
                          book.jobs.value(sendbox) == o[u"job"_s].toString();
        // The last hand-over under the number the row holds is the row's; an earlier one under it was
        // sent again since.
        const bool rowsOwn = ours && rowHolds.requestNo == o[u"request"_s].toInt() && !heldLater.contains(row);
        const bool sentAgain = ours && !rowsOwn && heldLater.contains(row);
        if (rowsOwn) heldLater.insert(row);
        if (o.contains(kSettled)) {
            const QDateTime settled = QDateTime::fromString(o[kSettled].toString(), Qt::ISODate);
            if (settled.isValid() && settled < book.expired) {
                forgot = true;
                continue;
            }
        } else if (rowsOwn && (rowHolds.status == u"0"_s || (rowHolds.status == u"1"_s && rowHolds.retryable == u"1"_s))) {
            // Settled in the book for good while its outcome was not written here: kept for the copies. (A
            // failure a retry sends again may be an earlier request's standing for this one: left to be
            // asked after.)
            o.insert(u"outcome"_s, rowHolds.status);
            o.insert(u"code"_s, rowHolds.code);
            o.insert(kSettled, now());
            if (o.contains(kHandOver)) outcomes.prepend(outcomeEntry(o));
            else unnamedOutcome = true;
        } else if (sentAgain) {
            // A request the row does not hold and nothing later replaced may be one whose number never
            // reached the book's file: kept.
            forgot = true;
            continue;
        }
        kept.prepend(o);
    }
    if (callOff) return true;
    QString problem;
    if (forgot || unnamedOutcome) {
        kept.removeIf(isTidied);
        return writeLines(jsonlines::lines(kept), callOff, &problem) || failed(problem);
    }
    // Never past the read bound: the book keeps these outcomes, and a later run's end adds them.
    const QByteArray added = jsonlines::lines(outcomes);
    if (added.isEmpty() || recordSize() + added.size() + 1 > jsonlines::kMaxBytes) return true;
    return appendLines(added, &problem) || failed(problem);
}

}  // namespace

QString Path() { return QDir(forms::programFolder()).filePath(u"fax_lines.jsonl"_s); }

Job JobOf(db::Connection& c, int sendboxNo) {
    Job job;
    job.bookPath = bookFileKey(c.dataSource());
    job.bookFile = fileIdentity(job.bookPath);
    job.bookMade = bookMadeOf(c);
    job.sendboxNo = sendboxNo;
    db::Recordset row;
    if (basSqlSendbox::OpenSendbox(c, row, sendboxNo) && !row.eof())
        job.jobMade = basCommon::GetFieldText(row, u"SEND_DATE"_s);
    return job;
}

QString NewHandOver() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::optional<Request> Record(const Job& job, const Request& request, const QString& line, QString* why) {
    Request recorded = request;
    if (recorded.handOver.isEmpty()) recorded.handOver = NewHandOver();
    QJsonObject facts{{u"line"_s, line}};
    if (!recorded.tag.isEmpty()) facts.insert(u"tag"_s, recorded.tag);
    // The book's file as it is known here: a copy, or another book made from the same file, is another.
    if (!job.bookFile.isEmpty()) facts.insert(u"file"_s, job.bookFile);
    if (!append(job, recorded, facts, why)) return std::nullopt;
    return recorded;
}

bool RecordHandOver(const Job& job, const Request& request, const QString& mark) {
    return mark.isEmpty() || append(job, request, {{u"mark"_s, mark}});
}

bool RecordTakenBack(const Job& job, const Request& request, bool mayGo) {
    return append(job, request, {{u"taken_back"_s, true}, {kMayGo, mayGo}, {kSettled, now()}});
}

bool RecordOutcome(const Job& job, const Request& request, bool normal, const QString& code) {
    return append(job, request,
                  {{u"outcome"_s, normal ? u"0"_s : u"1"_s}, {u"code"_s, code}, {kSettled, now()}});
}

std::optional<QHash<int, RowRecord>> RecordsOf(const Job& job, const QList<Request>& rows, QString* why,
                                               files::OpenFault* fault) {
    QHash<int, const Request*> byAddress;
    for (const Request& r : rows) byAddress.insert(r.addressNo, &r);
    // Read beside the window, which is served meanwhile (ServedWork); a stop calls the reading off.
    const std::optional<Gathered> found = servedwork::run(
        [&](const std::atomic<bool>& callOff) { return gather(job, byAddress, callOff, why, fault); });
    if (!found) return std::nullopt;
    QHash<int, RowRecord> out;
    for (const Request& r : rows) {
        RowRecord row;
        // The last hand-over under the row's number is the one the row holds (this file's before another's);
        // the last of all may be later.
        for (const Recorded& recorded : found->requests.value(r.addressNo)) {
            if (recorded.line.isEmpty()) continue;
            if (r.requestNo != 0 && recorded.requestNo == r.requestNo && (!row.own || row.own->foreign || !recorded.foreign))
                row.own = recorded;
            row.last = recorded;
        }
        if (!row.own && r.requestNo != 0 && found->byPath.contains(r.addressNo)) {
            row.own = Recorded();
            row.own->requestNo = r.requestNo;
            row.own->line = found->byPath.value(r.addressNo);
        }
        if (row.own || row.last) out.insert(r.addressNo, row);
    }
    return out;
}

QHash<int, QString> LinesOf(const Job& job, const QList<Request>& requests) {
    QHash<int, QString> lines;
    const QHash<int, RowRecord> records = RecordsOf(job, requests).value_or(QHash<int, RowRecord>());
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it->own) lines.insert(it.key(), it->own->line);
    return lines;
}

bool ForgetSettled(db::Connection& c, QString* why) {
    try {
        if (!QFile::exists(Path())) return true;
        if (const ServedWork* served = ServedWork::current(); served && served->stopped()) return true;
        const BookHolds book = holdsOf(c);
        // Beside the window, which is served meanwhile (ServedWork); a stop calls it off, the record as it was.
        return servedwork::run([&](const std::atomic<bool>& callOff) { return tidyAfterRun(book, callOff, why); });
    } catch (const std::runtime_error&) {  // db::Error or no program folder: kept for the next run
        return true;
    }
}

}  // namespace faxlines
