#pragma once

#include <QString>

namespace db {

// Words Jet refuses as a bare column name in DDL (its SQL keywords and type words).
bool isJetReservedWord(const QString& word);

// Jet's words and the engine's own keywords: a name that is neither can stand unquoted anywhere
// in the SQL the system writes.
bool isReservedWord(const QString& word);

}  // namespace db
