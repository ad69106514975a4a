#include "lm_dispatch/FaxRequestTag.h"

#include <QCryptographicHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// 80 bits: no two requests of the books one server or folder sees share a tag by chance.
QString tagOf(const QString& key) {
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return u"LM"_s + QString::fromLatin1(hash.toHex().left(20));
}

}  // namespace

QString FaxRequestTag(const QString& handOver) { return tagOf(u"lumaro-fax-hand-over\n"_s + handOver); }

QString UnnamedFaxRequestTag(const faxlines::Job& job, int addressNo, const QString& faxNumber) {
    return tagOf(QStringList{u"lumaro-fax"_s, job.bookMade, job.jobMade, QString::number(job.sendboxNo),
                             QString::number(addressNo), faxNumber}
                     .join(u'\n'));
}
