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

QString NotKeptMessage(const QString& bookFailure, const QString& why) {
    return u"送信結果を書き込めず、保存もできなかったため、送信を中止しました（この宛先は、再送するともう一度送られる"
           u"場合があります）\n"_s +
           bookFailure + u'\n' + why;
}

QString PendingResultsPath() { return QDir(forms::programFolder()).filePath(u"pending_results.jsonl"_s); }

bool Keep(const QString& bookPath, int sendboxNo, int addressNo, const QString& status, const QString& detailCode,
          QString* why) {
    try {
        // Kept results that cannot be read are never written over.
        std::optional<QList<QJsonObject>> entries = jsonlines::read(PendingResultsPath(), why);
        if (!entries) return false;
        *entries << QJsonObject{{u"book"_s, bookFileKey(bookPath)},
                               {u"sendbox"_s, sendboxNo},
                               {u"address"_s, addressNo},
                               {u"status"_s, status},
                               {u"code"_s, detailCode}};
        QString problem;
        if (jsonlines::write(PendingResultsPath(), *entries, &problem)) return true;
        if (why) *why = PendingResultsPath() + u'（' + problem + u'）';
        return false;
    } catch (const std::runtime_error& e) {  // no program folder
        if (why) *why = QString::fromLocal8Bit(e.what());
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
            const int sendbox = o[u"sendbox"_s].toInt();
            const int address = o[u"address"_s].toInt();
            const QString status = o[u"status"_s].toString();
            // Written again when the file could not be rewritten last time: a failure never takes back what a
            // retry has since recorded sent.
            if (status != u"0"_s &&
                c.scalar(u"SELECT STATUS FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s, {sendbox, address})
                        .toString() == u"0"_s)
                continue;
            // As kept: a printed row's empty code clears an earlier failure's.
            basSqlSendlog::UpdateSendlogStatus(c, sendbox, address, status, o[u"code"_s].toString());
        }
        t.commit();
        // A file that cannot be rewritten (a full disk) stays as it was: they are written again next time.
        jsonlines::write(PendingResultsPath(), kept);
        return static_cast<int>(mine.size());
    } catch (const std::runtime_error&) {  // db::Error or no program folder: they stay for next time
        return 0;
    }
}

}  // namespace pendingresults
