#include "lm_dispatch/PendingResults.h"

#include "addressbook/basSqlSendlog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSaveFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace pendingresults {
namespace {

// One book is one file whichever way its path was written.
QString bookKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QList<QJsonObject> readAll() {
    QList<QJsonObject> entries;
    QFile f(PendingResultsPath());
    if (!f.open(QIODevice::ReadOnly)) return entries;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty()) entries << o;
    }
    return entries;
}

bool writeAll(const QList<QJsonObject>& entries) {
    const QString path = PendingResultsPath();
    if (entries.isEmpty()) return !QFile::exists(path) || QFile::remove(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QJsonObject& o : entries) f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    return f.commit();
}

}  // namespace

QString KeptMessage() { return u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます"_s; }

QString PendingResultsPath() { return QDir(forms::programFolder()).filePath(u"pending_results.jsonl"_s); }

bool Keep(const QString& bookPath, int sendboxNo, int addressNo, const QString& status, const QString& detailCode) {
    try {
        QList<QJsonObject> entries = readAll();
        entries << QJsonObject{{u"book"_s, bookKey(bookPath)},
                               {u"sendbox"_s, sendboxNo},
                               {u"address"_s, addressNo},
                               {u"status"_s, status},
                               {u"code"_s, detailCode}};
        return writeAll(entries);
    } catch (const std::runtime_error&) {  // no program folder
        return false;
    }
}

int Apply(db::Connection& c) {
    try {
        if (!QFile::exists(PendingResultsPath()) || c.isReadOnly()) return 0;
        const QString book = bookKey(c.dataSource());
        QList<QJsonObject> kept;
        QList<QJsonObject> mine;
        for (const QJsonObject& o : readAll()) (o[u"book"_s].toString() == book ? mine : kept) << o;
        if (mine.isEmpty()) return 0;
        db::Transaction t(c);
        for (const QJsonObject& o : mine) {
            // As kept: a printed row's empty code clears an earlier failure's.
            basSqlSendlog::UpdateSendlogStatus(c, o[u"sendbox"_s].toInt(), o[u"address"_s].toInt(),
                                               o[u"status"_s].toString(), o[u"code"_s].toString());
        }
        t.commit();
        // Written twice at worst (the file rewrite failing): the same values again.
        writeAll(kept);
        return static_cast<int>(mine.size());
    } catch (const std::runtime_error&) {  // db::Error or no program folder: they stay for next time
        return 0;
    }
}

}  // namespace pendingresults
