#include "lm_dispatch/FaxLines.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "platform/db/Connection.h"
#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QLockFile>
#include <QSet>
#include <QStringList>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace faxlines {
namespace {

// Runs of other books, in other processes, write the same file.
std::unique_ptr<QLockFile> locked() {
    auto lock = std::make_unique<QLockFile>(Path() + u".lock"_s);
    if (!lock->tryLock(10000)) return nullptr;
    return lock;
}

QString bookMadeOf(db::Connection& c) {
    return c.scalar(u"SELECT CREATEDB_DATE FROM INFO WHERE DB_CODE = 'LUMARO'"_s).toString();
}

// Entries written before requests were kept by number name their book by its path alone.
bool byPathOnly(const QJsonObject& o) { return !o.contains(u"request"_s); }

const QString kSettled = u"settled"_s;

// What names one request of one book: its entries are merged under it.
QString requestKey(const QJsonObject& o) {
    return QStringList{o[u"made"_s].toString(), o[u"job"_s].toString(), QString::number(o[u"sendbox"_s].toInt()),
                       QString::number(o[u"address"_s].toInt()), QString::number(o[u"request"_s].toInt()),
                       o[u"fax"_s].toString()}
        .join(QChar(0x1f));
}

void mergeInto(Recorded& r, const QJsonObject& o) {
    r.requestNo = o[u"request"_s].toInt();
    if (o.contains(u"line"_s)) r.line = o[u"line"_s].toString();
    if (o.contains(u"mark"_s)) r.mark = o[u"mark"_s].toString();
    if (o[u"taken_back"_s].toBool()) r.takenBack = true;
    if (o.contains(u"outcome"_s)) {
        r.settled = true;
        r.normal = o[u"outcome"_s].toString() == u"0"_s;
        r.code = o[u"code"_s].toString();
    }
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

bool append(const Job& job, const Request& request, const QJsonObject& facts) {
    try {
        const auto lock = locked();
        if (!lock) return false;
        QJsonObject entry{{u"book"_s, job.bookPath},         {u"made"_s, job.bookMade},
                          {u"job"_s, job.jobMade},           {u"sendbox"_s, job.sendboxNo},
                          {u"address"_s, request.addressNo}, {u"request"_s, request.requestNo},
                          {u"fax"_s, request.faxNumber}};
        for (auto it = facts.constBegin(); it != facts.constEnd(); ++it) entry.insert(it.key(), it.value());
        files::PrivateFile f;
        // Synced before the book records the request: after a power cut the record still knows what was
        // handed over.
        return f.open(Path(), files::PrivateFile::Use::Append) && f.write(jsonlines::line(entry)) && f.sync();
    } catch (const std::runtime_error&) {  // no program folder
        return false;
    }
}

}  // namespace

QString Path() { return QDir(forms::programFolder()).filePath(u"fax_lines.jsonl"_s); }

Job JobOf(db::Connection& c, int sendboxNo) {
    Job job;
    job.bookPath = bookFileKey(c.dataSource());
    job.bookMade = bookMadeOf(c);
    job.sendboxNo = sendboxNo;
    db::Recordset row;
    if (basSqlSendbox::OpenSendbox(c, row, sendboxNo) && !row.eof())
        job.jobMade = basCommon::GetFieldText(row, u"SEND_DATE"_s);
    return job;
}

bool Record(const Job& job, const Request& request, const QString& line) {
    return append(job, request, {{u"line"_s, line}});
}

bool RecordHandOver(const Job& job, const Request& request, const QString& mark) {
    return mark.isEmpty() || append(job, request, {{u"mark"_s, mark}});
}

bool RecordTakenBack(const Job& job, const Request& request) {
    return append(job, request, {{u"taken_back"_s, true}, {kSettled, now()}});
}

bool RecordOutcome(const Job& job, const Request& request, bool normal, const QString& code) {
    return append(job, request,
                  {{u"outcome"_s, normal ? u"0"_s : u"1"_s}, {u"code"_s, code}, {kSettled, now()}});
}

QHash<int, RowRecord> RecordsOf(const Job& job, const QList<Request>& rows) {
    QHash<int, RowRecord> out;
    QHash<int, const Request*> byAddress;
    for (const Request& r : rows) byAddress.insert(r.addressNo, &r);
    QHash<int, QHash<int, Recorded>> requests;  // address → request number → what is recorded
    QHash<int, int> last;                       // address → the request last handed over
    QHash<int, QString> byPath;                 // address → the line an entry by path names
    try {
        const auto lock = locked();
        for (const QJsonObject& o : jsonlines::read(Path())) {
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
            mergeInto(requests[address][o[u"request"_s].toInt()], o);
            if (o.contains(u"line"_s)) last.insert(address, o[u"request"_s].toInt());
        }
    } catch (const std::runtime_error&) {
    }
    for (const Request& r : rows) {
        RowRecord row;
        const QHash<int, Recorded>& recorded = requests.value(r.addressNo);
        if (r.requestNo != 0) {
            if (const auto own = recorded.constFind(r.requestNo); own != recorded.constEnd() && !own->line.isEmpty()) {
                row.own = *own;
            } else if (byPath.contains(r.addressNo)) {
                row.own = Recorded();
                row.own->requestNo = r.requestNo;
                row.own->line = byPath.value(r.addressNo);
            }
        }
        if (last.contains(r.addressNo)) row.last = recorded.value(last.value(r.addressNo));
        if (row.own || row.last) out.insert(r.addressNo, row);
    }
    return out;
}

QHash<int, QString> LinesOf(const Job& job, const QList<Request>& requests) {
    QHash<int, QString> lines;
    const QHash<int, RowRecord> records = RecordsOf(job, requests);
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it->own) lines.insert(it.key(), it->own->line);
    return lines;
}

void ForgetSettled(db::Connection& c) {
    try {
        if (!QFile::exists(Path())) return;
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
        const QDateTime expired = QDateTime::currentDateTimeUtc().addDays(-kSettledKeptDays);
        const auto lock = locked();
        if (!lock) return;
        const QList<QJsonObject> entries = jsonlines::read(Path());
        // Each request's entries merged into its first.
        QList<QJsonObject> merged;
        QHash<QString, qsizetype> at;
        for (const QJsonObject& o : entries) {
            if (byPathOnly(o)) {
                merged << o;
                continue;
            }
            const QString key = requestKey(o);
            const auto first = at.constFind(key);
            if (first == at.constEnd()) {
                at.insert(key, merged.size());
                merged << o;
                continue;
            }
            QJsonObject& into = merged[*first];
            for (auto it = o.constBegin(); it != o.constEnd(); ++it)
                if (it.key() != u"book"_s) into.insert(it.key(), it.value());
        }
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
            const bool ours = o[u"made"_s].toString() == made && jobs.value(sendbox) == o[u"job"_s].toString();
            const bool rowsOwn = ours && rowHolds.requestNo == o[u"request"_s].toInt();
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
            } else if (sentAgain && (writtenFrom == path || !QFileInfo::exists(writtenFrom))) {
                // A copy under the path the request went out from may still await it. A request the row does
                // not hold and nothing later replaced may be one whose number never reached the book's file.
                continue;
            }
            kept.prepend(o);
        }
        if (kept != entries) jsonlines::write(Path(), kept);
    } catch (const std::runtime_error&) {  // db::Error or no program folder: kept for the next run
    }
}

}  // namespace faxlines
