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

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace pendingresults {

QString KeptMessage() {
    return u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます（書き込むまで、この宛先には"
           u"再送しません）"_s;
}

QString NotKeptMessage(const QString& bookFailure, const QString& why) {
    return u"送信結果を書き込めず、保存もできなかったため、送信を中止しました（この宛先は、再送するともう一度送られる"
           u"場合があります）\n"_s +
           bookFailure + u'\n' + why;
}

QString WaitingMessage(int count, const QString& refusal) {
    return u"送信結果 %1 件をデータベースに書き込めないため、保存したままにしています。その宛先には、書き込めるまで再送"
           u"しません（書き込めるようになると、次にこのデータベースを開くか再送するときに書き込みます）\n"_s.arg(count) +
           refusal;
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

namespace {

// What an opening or a run made of the book's kept results.
struct Applied {
    int written = 0;
    QList<QJsonObject> waiting;  // those the book did not take
    QString refusal;             // why
};

// The book's kept results written in one transaction; the engine's refusal when it took none.
QString writeInto(db::Connection& c, const QList<QJsonObject>& mine) {
    if (c.isReadOnly()) return u"データベースは読み取り専用のため書き込めません"_s;
    try {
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
        return {};
    } catch (const db::Error& e) {
        return e.message();
    }
}

// nullopt when the file cannot be read (why says which and why): it is then left as it is. No program folder
// holds nothing.
std::optional<Applied> apply(db::Connection& c, QString* why) {
    QString path;
    try {
        path = PendingResultsPath();
    } catch (const std::runtime_error&) {
        return Applied();
    }
    if (!QFile::exists(path)) return Applied();
    const std::optional<QList<QJsonObject>> entries = jsonlines::read(path, why);
    if (!entries) return std::nullopt;
    const QString book = bookFileKey(c.dataSource());
    QList<QJsonObject> others;
    QList<QJsonObject> mine;
    for (const QJsonObject& o : *entries)
        (o[u"book"_s].toString() == book ? mine : others) << o;
    Applied applied;
    if (mine.isEmpty()) return applied;
    applied.refusal = writeInto(c, mine);
    if (!applied.refusal.isEmpty()) {
        applied.waiting = mine;
        return applied;
    }
    // A file that cannot be rewritten (a full disk) stays as it was: they are written again next time.
    jsonlines::write(path, others);
    applied.written = static_cast<int>(mine.size());
    return applied;
}

}  // namespace

int Apply(db::Connection& c, Waiting* waiting) {
    const std::optional<Applied> applied = apply(c, nullptr);
    if (!applied) return 0;
    if (waiting) *waiting = {static_cast<int>(applied->waiting.size()), applied->refusal};
    return applied->written;
}

std::optional<Held> HeldBack(db::Connection& c, int sendboxNo, QString* notice) {
    QString why;
    const std::optional<Applied> applied = apply(c, &why);
    if (!applied) {
        if (notice) *notice = u"保存してある送信結果を読めないため、送信を中止しました\n"_s + why;
        return std::nullopt;
    }
    Held held;
    held.refusal = applied->refusal;
    for (const QJsonObject& o : applied->waiting)
        if (o[u"sendbox"_s].toInt() == sendboxNo) held.addresses.insert(o[u"address"_s].toInt());
    return held;
}

}  // namespace pendingresults
