#pragma once

#include <QString>

#include <optional>

// The desktop's secret service through QtKeychain, waited for: each call runs its job to the end.
namespace secrets::keychain {

// False when no secret service answered (no desktop session, no backend); the caller falls back.
bool write(const QString& service, const QString& key, const QString& secret);
// nullopt when the entry cannot be read.
std::optional<QString> read(const QString& service, const QString& key);
void remove(const QString& service, const QString& key);

}  // namespace secrets::keychain
