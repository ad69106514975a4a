#pragma once

#include <QByteArray>
#include <QString>

// AES-256-GCM under a per-user key of 32 random bytes, kept in a file of mode 0600 in the user's config
// folder (made on first use). The associated data binds a ciphertext to the name it was stored under.
namespace secrets::filecipher {

// Path of the key file: <config folder>/Lumaro/secrets.key.
QString keyFilePath();

// nonce (12 bytes) | ciphertext | tag (16 bytes). Throws secrets::Error.
QByteArray seal(const QByteArray& plain, const QByteArray& associated);
// The plain text; throws secrets::Error when the key is missing or the data or its name do not match.
QByteArray open(const QByteArray& sealed, const QByteArray& associated);

}  // namespace secrets::filecipher
