#include "lm_dispatch/PendingResults.h"

#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/BookFileKey.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QList>

#include <optional>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace pendingresults {

QString KeptMessage() { return u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます"_s; }

QString PendingResultsPath() { return QDir(forms::programFolder()).filePath(u"pending_results.jsonl"_s); }

bool Keep(const QString& bookPath, int sendboxNo, int addressNo, const QString& status, const QString& detailCode) {
    try {
        // Kept results that cannot be read are never written over.
        std::optional<QList<QJsonObject>> entries = jsonlines::read(PendingResultsPath());
        if (!entries) return false;
        *entries << QJsonObject{{u"book"_s, bookFileKey(bookPath)},
                               {u"sendbox"_s, sendboxNo},
                               {u"address"_s, addressNo},
                               {u"status"_s, status},
                               {u"code"_s, detailCode}};
        return jsonlines::write(PendingResultsPath(), *entries);
    } catch (const std::runtime_error&) {  // no program folder
        return false;
    }
}

int Apply(db::Connection& c) {
    try {
        if (!QFile::exists(PendingResultsPath()) || c.isReadOnly()) return 0;
        const QString book = bookFileKey(c.dataSource());
        const std::optional<QList<QJsonObject>> entries = jsonlines::read(PendingResultsPath());
        if (!entries) return 0;
        QList<QJsonObject> kept;
        QList<QJsonObject> mine;
        for (const QJsonObject& o : *entries)
            (o[u"book"_s].toString() == book ? mine : kept) << o;
        if (mine.isEmpty()) return 0;
        db::Transaction t(c);
        for (const QJsonObject& o : mine) {
            // As kept: a printed row's empty code clears an earlier failure's.
            basSqlSendlog::UpdateSendlogStatus(c, o[u"sendbox"_s].toInt(), o[u"address"_s].toInt(),
                                               o[u"status"_s].toString(), o[u"code"_s].toString());
        }
        t.commit();
        // Written twice at worst (the file rewrite failing): the same values again.
        jsonlines::write(PendingResultsPath(), kept);
        return static_cast<int>(mine.size());
    } catch (const std::runtime_error&) {  // db::Error or no program folder: they stay for next time
        return 0;
    }
}

}  // namespace pendingresults
