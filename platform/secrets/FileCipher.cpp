#include "platform/secrets/FileCipher.h"

#include "platform/files/PrivateFile.h"
#include "platform/secrets/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace secrets::filecipher {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw Error("暗号の処理を始められません");
    return ctx;
}

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

using files::PrivateFile;

Error keyFileError(const QString& path, const QString& problem) {
    return Error(u"鍵ファイル「%1」は%2"_s.arg(path, problem).toStdString());
}

// The key in the key file; false when there is none. A key file that is not this user's alone (a link,
// readable by others, another user's) is refused as it stands: others may have read the key, and a new
// key would lose the secrets stored under the old one.
bool readKey(const QString& path, QByteArray* key) {
    PrivateFile f;
    if (!f.open(path, PrivateFile::Use::Read)) {
        if (f.fault() == PrivateFile::Fault::Missing) return false;
        throw keyFileError(path, f.problem() + u"。持ち主だけが読み書きできる通常のファイルでなければ使えません"_s);
    }
    *key = f.read(kKeyBytes + 1);
    if (key->size() != kKeyBytes) throw keyFileError(path, u"壊れています"_s);
    return true;
}

// The key, made once with mode 0600 from the start (never readable by others, not even for a moment).
QByteArray userKey() {
    const QString path = keyFilePath();
    QByteArray key;
    if (readKey(path, &key)) return key;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw Error("鍵ファイルのフォルダを作れません");
    key.resize(kKeyBytes);
    if (RAND_bytes(bytes(key), kKeyBytes) != 1) throw Error("鍵を作れません (乱数が得られません)");
    PrivateFile f;
    if (!f.open(path, PrivateFile::Use::CreateNew)) {
        // Made meanwhile by another process.
        if (f.fault() == PrivateFile::Fault::Exists && readKey(path, &key)) return key;
        throw keyFileError(path, f.problem());
    }
    if (!f.write(key) || !f.sync()) {
        f.close();
        QFile::remove(path);
        throw keyFileError(path, u"書き込めません"_s);
    }
    return key;
}

}  // namespace

QString keyFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Lumaro/secrets.key"_s;
}

QByteArray seal(const QByteArray& plain, const QByteArray& associated) {
    const QByteArray key = userKey();
    QByteArray out(kNonceBytes + plain.size() + kTagBytes, '\0');
    if (RAND_bytes(bytes(out), kNonceBytes) != 1) throw Error("暗号化できません (乱数が得られません)");
    CipherContext ctx = newContext();
    int n = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(out)) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes(associated), static_cast<int>(associated.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), bytes(out) + kNonceBytes, &n, bytes(plain), static_cast<int>(plain.size())) == 1;
    int tail = 0;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(out) + kNonceBytes + n, &tail) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytes(out) + kNonceBytes + plain.size()) == 1;
    if (!ok) throw Error("秘密情報を暗号化できません");
    return out;
}

QByteArray open(const QByteArray& sealed, const QByteArray& associated) {
    if (sealed.size() < kNonceBytes + kTagBytes) throw Error("保存された秘密情報が壊れています");
    QByteArray key;
    const QString path = keyFilePath();
    if (!readKey(path, &key)) throw keyFileError(path, u"ありません"_s);
    const auto cipherSize = static_cast<int>(sealed.size() - kNonceBytes - kTagBytes);
    QByteArray plain(cipherSize, '\0');
    QByteArray tag = sealed.right(kTagBytes);
    CipherContext ctx = newContext();
    int n = 0;
    int tail = 0;
    const bool ok =
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(sealed)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(associated), static_cast<int>(associated.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(plain), &n, bytes(sealed) + kNonceBytes, cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + n, &tail) == 1;
    if (!ok) throw Error("保存された秘密情報はこのユーザーの鍵では開けません");
    return plain;
}

}  // namespace secrets::filecipher
