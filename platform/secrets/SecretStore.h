#pragma once

#include <QString>

#include <stdexcept>

// Secrets kept apart from the records that need them. A caller names each secret by a service and a
// key and keeps, in its own record, the reference that store() returns; only that reference reads the
// secret back. The layer knows nothing of what the secrets are for.
namespace secrets {

// A secret that could not be stored, read or removed. The message never holds the secret.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stores secret under (service, key), replacing what was there, and returns the reference to keep:
// a marker when the desktop's secret service took it, else the secret encrypted under the user's key
// file. An empty secret stores nothing and gives "". Throws Error.
QString store(const QString& service, const QString& key, const QString& secret);

// The secret behind reference: "" for "", the secret service's entry for its marker, the decrypted text
// for a ciphertext (which only opens under the same service and key). Any other text is a secret kept
// in clear by an older version and comes back as it is. Throws Error when it cannot be read.
QString read(const QString& service, const QString& key, const QString& reference);

// Removes the secret service's entry behind a marker; a ciphertext goes with the record that holds it.
// A failure is ignored: the entry is then only left over.
void remove(const QString& service, const QString& key, const QString& reference);

// Whether the reference is one of this layer's own (marker or ciphertext), as opposed to "" or clear text.
bool isReference(const QString& reference);

}  // namespace secrets
