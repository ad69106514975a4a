#pragma once

#include <QString>

// The Jet column types as this layer stores them in SQLite. The declared SQLite type keeps the Jet
// word first, so the catalogue reads the Jet type back from the file; the rest picks the affinity.
namespace db {

enum class JetType { Long, Text, Memo, Date, Double, YesNo, Counter };

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int size = 0;  // TEXT(n) only
    bool notNull = false;
};

// "LONG", "TEXT", "MEMO", "DATE", "DOUBLE", "YESNO", "COUNTER"
QString jetTypeWord(JetType t);
// Reads a DDL type word (Jet synonyms included); false when it is no type this layer knows.
bool jetTypeFromWord(const QString& word, JetType* t);
// Reads the declared type of a column of a file made by this layer.
bool jetTypeFromDeclared(const QString& declared, JetType* t, int* size);

// Text with no size, as Jet makes it.
inline constexpr int kDefaultTextSize = 255;

}  // namespace db
