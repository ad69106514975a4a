#include "lm_dispatch/FaxRequestTag.h"

#include <QCryptographicHash>
#include <QStringList>

using namespace Qt::StringLiterals;

QString FaxRequestTag(const faxlines::Job& job, int addressNo, const QString& faxNumber) {
    const QString key = QStringList{u"lumaro-fax"_s, job.bookMade, job.jobMade, QString::number(job.sendboxNo),
                                    QString::number(addressNo), faxNumber}
                            .join(u'\n');
    // 80 bits: no two requests of the books one server sees share a tag by chance.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return u"LM"_s + QString::fromLatin1(hash.toHex().left(20));
}
