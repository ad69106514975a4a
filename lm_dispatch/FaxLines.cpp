#include "lm_dispatch/FaxLines.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "platform/db/Connection.h"
#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QLockFile>
#include <QSet>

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
    try {
        const auto lock = locked();
        if (!lock) return false;
        const QJsonObject entry{{u"book"_s, job.bookPath},           {u"made"_s, job.bookMade},
                                {u"job"_s, job.jobMade},             {u"sendbox"_s, job.sendboxNo},
                                {u"address"_s, request.addressNo},   {u"request"_s, request.requestNo},
                                {u"fax"_s, request.faxNumber},       {u"line"_s, line}};
        files::PrivateFile f;
        return f.open(Path(), files::PrivateFile::Use::Append) && f.write(jsonlines::line(entry));
    } catch (const std::runtime_error&) {  // no program folder
        return false;
    }
}

QHash<int, QString> LinesOf(const Job& job, const QList<Request>& requests) {
    QHash<int, QString> lines;
    QHash<int, const Request*> byAddress;
    for (const Request& r : requests) byAddress.insert(r.addressNo, &r);
    try {
        const auto lock = locked();
        for (const QJsonObject& o : jsonlines::read(Path())) {
            const Request* r = byAddress.value(o[u"address"_s].toInt());
            if (o[u"sendbox"_s].toInt() != job.sendboxNo || !r) continue;
            const bool ours = byPathOnly(o) ? o[u"book"_s].toString() == job.bookPath
                                            : o[u"made"_s].toString() == job.bookMade &&
                                                  o[u"job"_s].toString() == job.jobMade &&
                                                  o[u"request"_s].toInt() == r->requestNo &&
                                                  o[u"fax"_s].toString() == r->faxNumber;
            if (ours) lines.insert(r->addressNo, o[u"line"_s].toString());
        }
    } catch (const std::runtime_error&) {
    }
    return lines;
}

void ForgetSettled(db::Connection& c) {
    try {
        if (!QFile::exists(Path())) return;
        QSet<std::pair<std::pair<int, int>, int>> awaited;  // (sendbox, address), request
        QSet<std::pair<int, int>> awaitedRows;
        db::Recordset rows;
        basSqlSendlog::OpenSendlogFaxAwaitedAll(c, rows);
        for (; !rows.eof(); rows.moveNext()) {
            const int sendbox = basCommon::GetFieldText(rows, u"SENDBOX_NO"_s).toInt();
            const int address = basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt();
            awaited.insert({{sendbox, address}, basCommon::GetFieldText(rows, u"FAX_REQUESTNO"_s).toInt()});
            awaitedRows.insert({sendbox, address});
        }
        QHash<int, QString> jobs;  // sendbox → SEND_DATE
        db::Recordset boxes;
        basSqlSendbox::OpenSendboxAll(c, boxes);
        for (; !boxes.eof(); boxes.moveNext())
            jobs.insert(basCommon::GetFieldText(boxes, u"SENDBOX_NO"_s).toInt(), basCommon::GetFieldText(boxes, u"SEND_DATE"_s));
        const QString made = bookMadeOf(c);
        const QString path = bookFileKey(c.dataSource());
        const auto lock = locked();
        if (!lock) return;
        const QList<QJsonObject> entries = jsonlines::read(Path());
        QList<QJsonObject> kept;
        QSet<std::pair<int, int>> seen;  // rows of entries by path, of which only the last line counts
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            const QJsonObject& o = *it;
            const int sendbox = o[u"sendbox"_s].toInt();
            const std::pair<int, int> row{sendbox, o[u"address"_s].toInt()};
            const QString writtenFrom = o[u"book"_s].toString();
            if (byPathOnly(o)) {
                if (writtenFrom == path && (!awaitedRows.contains(row) || seen.contains(row))) continue;
                if (writtenFrom == path) seen.insert(row);
            } else if (o[u"made"_s].toString() == made && jobs.value(sendbox) == o[u"job"_s].toString() &&
                       !awaited.contains({row, o[u"request"_s].toInt()}) &&
                       // A copy under the path the request went out from may still await it.
                       (writtenFrom == path || !QFileInfo::exists(writtenFrom))) {
                continue;
            }
            kept.prepend(o);
        }
        if (kept.size() != entries.size()) jsonlines::write(Path(), kept);
    } catch (const std::runtime_error&) {  // db::Error or no program folder: kept for the next run
    }
}

}  // namespace faxlines
