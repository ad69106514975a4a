#pragma once

#include <QString>

// The book password of an address database (INFO.PSWD). It is stored as a salted, slow hash;
// the empty text (or Null) still means "no password".
namespace bookpassword {

inline constexpr int kMaxLength = 16;

// The stored form of a password typed by the user: "" for "", else "pbkdf2-sha256$<rounds>$<salt>$<hash>".
QString hash(const QString& password);

// Whether the typed text is the password whose stored form is stored. Constant time in the hash.
// A hashed form with any round count but the one hash() writes matches nothing (the count decides the
// time a try takes). A stored value that is not in the hashed form is taken as the password itself.
bool matches(const QString& stored, const QString& typed);

// True for "" and the hashed form; false for a password stored as plain text by an older version.
bool isHashed(const QString& stored);

}  // namespace bookpassword
