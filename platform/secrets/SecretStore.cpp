#include "platform/secrets/SecretStore.h"

#include "platform/secrets/FileCipher.h"
#include "platform/secrets/Keychain.h"

using namespace Qt::StringLiterals;

namespace secrets {
namespace {

const QString kMarker = u"lmsec:keychain"_s;
const QString kCipherPrefix = u"lmsec:gcm1:"_s;

// LUMARO_SECRET_STORE=file skips the secret service: for machines without a desktop session, and tests.
bool fileOnly() { return qgetenv("LUMARO_SECRET_STORE") == "file"; }

QByteArray associated(const QString& service, const QString& key) { return (service + u'\n' + key).toUtf8(); }

}  // namespace

QString store(const QString& service, const QString& key, const QString& secret) {
    if (secret.isEmpty()) return {};
    if (!fileOnly() && keychain::write(service, key, secret)) return kMarker;
    const QByteArray sealed = filecipher::seal(secret.toUtf8(), associated(service, key));
    return kCipherPrefix + QString::fromLatin1(sealed.toBase64());
}

QString read(const QString& service, const QString& key, const QString& reference) {
    if (reference == kMarker) {
        if (std::optional<QString> s = keychain::read(service, key)) return *s;
        throw Error("シークレットサービスから保存された秘密情報を得られません");
    }
    if (reference.startsWith(kCipherPrefix)) {
        const auto sealed = QByteArray::fromBase64Encoding(reference.mid(kCipherPrefix.size()).toLatin1(),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!sealed) throw Error("保存された秘密情報が壊れています");
        return QString::fromUtf8(filecipher::open(*sealed, associated(service, key)));
    }
    return reference;
}

void remove(const QString& service, const QString& key, const QString& reference) {
    if (reference == kMarker) keychain::remove(service, key);
}

bool isReference(const QString& reference) { return reference == kMarker || reference.startsWith(kCipherPrefix); }

}  // namespace secrets
