#include "lm_dispatch/JobClaim.h"

#include "lm_dispatch/BookFileKey.h"
#include "platform/db/Connection.h"

#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The jobs runs of this program hold now. A mail run's messages travel on a thread of their own, so the
// set is guarded.
std::mutex& claimsLock() {
    static std::mutex lock;
    return lock;
}

QSet<QString>& claims() {
    static QSet<QString> held;
    return held;
}

}  // namespace

JobClaim::JobClaim(const db::Connection& book, int sendboxNo) {
    const QString key = bookFileKey(book.dataSource()) + u'\n' + QString::number(sendboxNo);
    const std::lock_guard<std::mutex> guard(claimsLock());
    if (claims().contains(key)) return;
    claims().insert(key);
    key_ = key;
}

JobClaim::~JobClaim() {
    if (key_.isEmpty()) return;
    const std::lock_guard<std::mutex> guard(claimsLock());
    claims().remove(key_);
}

QString JobClaim::beingSentText() { return u"このジョブは送信中です。同じジョブを同時に二度送信することはできません"_s; }
