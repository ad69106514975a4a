/*
 * Hashes book passwords with PBKDF2-SHA256 and a fresh random salt into a four-part '$'-separated
 * text. It checks typed text against either that form or an older plain-text value. isHashed
 * decides which path matches takes, and both paths compare through sameBytes.
 */
#include "addressbook/BookPassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace bookpassword {
namespace {

// matches refuses any other count, so changing this makes every existing hash fail until it is
// stored again.
constexpr int kRounds = 120000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = u"pbkdf2-sha256"_s;

QByteArray derive(const QString& password, const QByteArray& salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds,
                                              kHashBytes);
}

// Every byte pair is XORed into diff over the whole length, so the time does not depend on where
// the first difference lies. Only a length difference returns early.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString hash(const QString& password) {
    // An empty password is stored as empty, meaning no password. isHashed counts '' as hashed, so
    // it never takes the plain-text path.
    if (password.isEmpty()) return {};
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return kScheme + u'$' + QString::number(kRounds) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(derive(password, salt, kRounds).toBase64());
}

bool matches(const QString& stored, const QString& typed) {
    if (!isHashed(stored)) return sameBytes(stored.toUtf8(), typed.toUtf8());
    // Reached only for '', which isHashed accepts; only an empty typed text matches.
    if (stored.isEmpty()) return typed.isEmpty();
    const QStringList parts = stored.split(u'$');
    // isHashed has ensured four parts, so parts[1] to parts[3] exist. A stored value with another
    // round count fails here before any key is derived.
    if (parts[1] != QString::number(kRounds)) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return sameBytes(derive(typed, salt, kRounds), expected);
}

bool isHashed(const QString& stored) {
    if (stored.isEmpty()) return true;
    const QStringList parts = stored.split(u'$');
    return parts.size() == 4 && parts[0] == kScheme;
}

}  // namespace bookpassword
