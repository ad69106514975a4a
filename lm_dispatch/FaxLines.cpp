#include "lm_dispatch/FaxLines.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "platform/db/Connection.h"
#include "platform/files/PrivateFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/WholeFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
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
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace faxlines {
namespace {

// Why a write in the program folder failed, for the message that names the file.
QString writeFailure(int error) { return files::writeProblem(error, forms::programFolder()); }

// Runs of other books, in other processes, write the same file. None when the lock cannot be had, why
// then saying why.
std::unique_ptr<QLockFile> locked(QString* why = nullptr) {
    auto lock = std::make_unique<QLockFile>(Path() + u".lock"_s);
    if (lock->tryLock(10000)) return lock;
    const int error = errno;
    if (why)
        *why = lock->error() == QLockFile::LockFailedError ? u"ほかのプログラムが記録中のまま応答しません"_s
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

// Replaces the record whole; one left large starts with its own size (tidiedSize). False (why saying why)
// when it cannot be written: it then stays as it was.
bool writeRecord(QList<QJsonObject> entries, QString* why = nullptr) {
    entries.removeIf([](const QJsonObject& o) { return o.contains(kTidied); });
    if (entries.isEmpty()) return jsonlines::write(Path(), entries, why);
    QByteArray bytes = jsonlines::lines(entries);
    if (bytes.size() > kTidyToBytes) {
        qint64 size = bytes.size();
        for (int i = 0; i < 3; ++i) size = bytes.size() + jsonlines::line(QJsonObject{{kTidied, size}}).size();
        bytes.prepend(jsonlines::line(QJsonObject{{kTidied, size}}));
    }
    return files::replaceWhole(Path(), bytes, files::Replaced::Private, why);
}

// Whether the entry is one of the job's requests (of this book or a copy).
bool ofJob(const QJsonObject& o, const Job& job) {
    return o[u"made"_s].toString() == job.bookMade && o[u"job"_s].toString() == job.jobMade &&
           o[u"sendbox"_s].toInt() == job.sendboxNo;
}

// Brings the record (under its lock) down before it fills: entries merged per hand-over, then settled
// requests forgotten, the longest settled first, until it is back within kTidyToBytes. The requests of the
// job at hand stay: what its run has just recorded is what a copy of the book, or the book itself when its
// file loses a row, settles from. A record that cannot be read or written stays as it is.
void tidyToFit(const Job& sparing) {
    const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path());
    if (!entries) return;
    QList<QJsonObject> merged = mergedHandOvers(*entries);
    merged.removeIf([](const QJsonObject& o) { return o.contains(kTidied); });
    QList<qint64> sizes;
    qint64 total = 0;
    for (const QJsonObject& o : merged) total += sizes.emplace_back(jsonlines::line(o).size());
    if (total > kTidyToBytes) {
        QList<std::pair<QDateTime, qsizetype>> settled;
        for (qsizetype i = 0; i < merged.size(); ++i)
            if (merged[i].contains(kSettled) && !ofJob(merged[i], sparing))
                settled.append({QDateTime::fromString(merged[i][kSettled].toString(), Qt::ISODate), i});
        std::stable_sort(settled.begin(), settled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QSet<qsizetype> forgotten;
        for (const auto& [when, i] : settled) {
            if (total <= kTidyToBytes) break;
            total -= sizes[i];
            forgotten.insert(i);
        }
        QList<QJsonObject> kept;
        for (qsizetype i = 0; i < merged.size(); ++i)
            if (!forgotten.contains(i)) kept << merged[i];
        merged = kept;
    }
    writeRecord(merged);
}

bool append(const Job& job, const Request& request, const QJsonObject& facts, QString* why = nullptr) {
    const auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    try {
        QString lockFailure;
        const auto lock = locked(&lockFailure);
        if (!lock) return fail(lockFailure);
        QJsonObject entry{{u"book"_s, job.bookPath},         {u"made"_s, job.bookMade},
                          {u"job"_s, job.jobMade},           {u"sendbox"_s, job.sendboxNo},
                          {u"address"_s, request.addressNo}, {u"request"_s, request.requestNo},
                          {u"fax"_s, request.faxNumber}};
        if (!request.handOver.isEmpty()) entry.insert(kHandOver, request.handOver);
        for (auto it = facts.constBegin(); it != facts.constEnd(); ++it) entry.insert(it.key(), it.value());
        // The record stays readable whole: it is tidied before it fills, and never taken past the bound. What
        // awaits its outcome cannot be forgotten, so a record kept large by it is tidied again only once it
        // has grown well past what the last tidy left, or would pass the bound with what came since.
        const qint64 adding = jsonlines::line(entry).size() + 1;
        if (const qint64 size = recordSize(); size + adding > kTidyAtBytes) {
            const qint64 tidied = tidiedSize();
            if (size >= tidied + kTidyAgainBytes || (size + adding > jsonlines::kMaxBytes && size > tidied)) tidyToFit(job);
        }
        if (recordSize() + adding > jsonlines::kMaxBytes)
            return fail(u"送信結果を待っているFAXが多すぎるため、記録が上限（%1 バイト）に達しています"_s.arg(
                QLocale(QLocale::English).toString(qint64(jsonlines::kMaxBytes))));
        // A line cut off by a power cut mid-append stays a line of its own: this entry is never glued to it.
        const QByteArray bytes = (endsMidLine(Path()) ? QByteArray("\n") : QByteArray()) + jsonlines::line(entry);
        files::PrivateFile f;
        if (!f.open(Path(), files::PrivateFile::Use::Append)) return fail(f.problem());
        // Synced before the book records the request: after a power cut the record still knows what was
        // handed over.
        if (!f.write(bytes) || !f.sync()) return fail(writeFailure(errno));
        return true;
    } catch (const std::runtime_error&) {  // no program folder
        return fail(u"プログラムのフォルダーがありません"_s);
    }
}

// The identity of the book's file on its disk; empty when it cannot be read.
QString fileIdentity(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return u"%1:%2"_s.arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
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
    QHash<int, RowRecord> out;
    QHash<int, const Request*> byAddress;
    for (const Request& r : rows) byAddress.insert(r.addressNo, &r);
    QHash<int, QList<Recorded>> requests;  // address → its hand-overs in the order they were made
    QHash<int, QString> byPath;            // address → the line an entry by path names
    try {
        const auto lock = locked();
        const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path(), why, fault);
        if (!entries) return std::nullopt;
        for (const QList<QJsonObject>& group : handOvers(*entries)) {
            const QJsonObject& o = group.first();
            const int address = o[u"address"_s].toInt();
            const Request* r = byAddress.value(address);
            if (o[u"sendbox"_s].toInt() != job.sendboxNo || !r) continue;
            if (byPathOnly(o)) {
                if (o[u"book"_s].toString() == job.bookPath) byPath.insert(address, o[u"line"_s].toString());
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
            requests[address].append(recorded);
        }
    } catch (const std::runtime_error&) {
    }
    for (const Request& r : rows) {
        RowRecord row;
        // The last hand-over under the row's number is the one the row holds (this file's before another's);
        // the last of all may be later.
        for (const Recorded& recorded : requests.value(r.addressNo)) {
            if (recorded.line.isEmpty()) continue;
            if (r.requestNo != 0 && recorded.requestNo == r.requestNo && (!row.own || row.own->foreign || !recorded.foreign))
                row.own = recorded;
            row.last = recorded;
        }
        if (!row.own && r.requestNo != 0 && byPath.contains(r.addressNo)) {
            row.own = Recorded();
            row.own->requestNo = r.requestNo;
            row.own->line = byPath.value(r.addressNo);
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
        struct Held {
            int requestNo = 0;
            QString status, retryable, code;
        };
        QHash<std::pair<int, int>, Held> held;  // (sendbox, address) → the row's request
        db::Recordset rows;
        basSqlSendlog::OpenSendlogFaxRequestsAll(c, rows);
        for (; !rows.eof(); rows.moveNext())
            held.insert({basCommon::GetFieldText(rows, u"SENDBOX_NO"_s).toInt(), basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt()},
                        {basCommon::GetFieldText(rows, u"FAX_REQUESTNO"_s).toInt(), basCommon::GetFieldText(rows, u"STATUS"_s),
                         basCommon::GetFieldText(rows, u"RETRYABLE"_s), basCommon::GetFieldText(rows, u"DETAIL_CODE"_s)});
        QHash<int, QString> jobs;  // sendbox → SEND_DATE
        db::Recordset boxes;
        basSqlSendbox::OpenSendboxAll(c, boxes);
        for (; !boxes.eof(); boxes.moveNext())
            jobs.insert(basCommon::GetFieldText(boxes, u"SENDBOX_NO"_s).toInt(), basCommon::GetFieldText(boxes, u"SEND_DATE"_s));
        const QString made = bookMadeOf(c);
        const QString path = bookFileKey(c.dataSource());
        const QString file = fileIdentity(path);
        const QDateTime expired = QDateTime::currentDateTimeUtc().addDays(-kSettledKeptDays);
        QString lockFailure;
        const auto lock = locked(&lockFailure);
        if (!lock) {
            if (why) *why = Path() + u'（' + lockFailure + u'）';
            return false;
        }
        const std::optional<QList<QJsonObject>> entries = jsonlines::read(Path());
        if (!entries) return true;  // left to the run that says so
        QList<QJsonObject> merged = mergedHandOvers(*entries);
        QList<QJsonObject> kept;
        QSet<std::pair<int, int>> seen;  // rows of entries by path, of which only the last line counts
        QSet<std::pair<int, int>> heldLater;  // rows whose own request was handed over after the entry at hand
        for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
            QJsonObject& o = *it;
            const int sendbox = o[u"sendbox"_s].toInt();
            const std::pair<int, int> row{sendbox, o[u"address"_s].toInt()};
            const Held rowHolds = held.value(row);
            const QString writtenFrom = o[u"book"_s].toString();
            if (byPathOnly(o)) {
                const bool awaited = rowHolds.status == u"9"_s && rowHolds.requestNo != 0;
                if (writtenFrom == path && (!awaited || seen.contains(row))) continue;
                if (writtenFrom == path) seen.insert(row);
                kept.prepend(o);
                continue;
            }
            // Only this book's file speaks for the entry: another book made from the same file, whose job was
            // prepared in the same second under the same numbers, has keys like its own. An entry is this
            // file's by its identity (a rename or a move keeps it) or, written before identities were kept,
            // by its path, or once no file is left there.
            const QString writtenFile = o.value(u"file"_s).toString();
            const bool thisFile = writtenFrom == path || (writtenFile.isEmpty() ? !QFileInfo::exists(writtenFrom)
                                                                                 : writtenFile == file);
            const bool ours = thisFile && o[u"made"_s].toString() == made && jobs.value(sendbox) == o[u"job"_s].toString();
            // The last hand-over under the number the row holds is the row's; an earlier one under it was
            // sent again since.
            const bool rowsOwn = ours && rowHolds.requestNo == o[u"request"_s].toInt() && !heldLater.contains(row);
            const bool sentAgain = ours && !rowsOwn && heldLater.contains(row);
            if (rowsOwn) heldLater.insert(row);
            if (o.contains(kSettled)) {
                const QDateTime settled = QDateTime::fromString(o[kSettled].toString(), Qt::ISODate);
                if (settled.isValid() && settled < expired) continue;
            } else if (rowsOwn && (rowHolds.status == u"0"_s || (rowHolds.status == u"1"_s && rowHolds.retryable == u"1"_s))) {
                // Settled in the book for good while its outcome was not written here: kept for the copies. (A
                // failure a retry sends again may be an earlier request's standing for this one: left to be
                // asked after.)
                o.insert(u"outcome"_s, rowHolds.status);
                o.insert(u"code"_s, rowHolds.code);
                o.insert(kSettled, now());
            } else if (sentAgain) {
                // A request the row does not hold and nothing later replaced may be one whose number never
                // reached the book's file: kept.
                continue;
            }
            kept.prepend(o);
        }
        if (kept == *entries) return true;
        QString problem;
        if (writeRecord(kept, &problem)) return true;
        if (why) *why = Path() + u'（' + problem + u'）';
        return false;
    } catch (const std::runtime_error&) {  // db::Error or no program folder: kept for the next run
        return true;
    }
}

}  // namespace faxlines
