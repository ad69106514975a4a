/*
 * Tells whether a word is reserved. It first checks a fixed list of Jet keywords and type words,
 * ignoring case, and then the engine's own keyword list.
 */
#include "platform/db/ReservedWords.h"

#include <sqlite3.h>

#include <QSet>

namespace db {

bool isJetReservedWord(const QString& word) {
    // The set is built once, on the first call; the language runs the initialisation of a
    // function-local static only once, even with concurrent callers.
    static const QSet<QString> words = [] {
        const char* list[] = {
            "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTOINCREMENT", "BETWEEN", "BINARY", "BIT",
            "BOOLEAN", "BY", "BYTE", "CHAR", "CHARACTER", "COLUMN", "CONSTRAINT", "COUNTER", "CREATE",
            "CURRENCY", "DATABASE", "DATE", "DATETIME", "DELETE", "DESC", "DISALLOW", "DISTINCT",
            "DISTINCTROW", "DOUBLE", "DROP", "EQV", "EXISTS", "FALSE", "FLOAT", "FLOAT4", "FLOAT8",
            "FOREIGN", "FROM", "GENERAL", "GROUP", "GUID", "HAVING", "IEEEDOUBLE", "IEEESINGLE", "IGNORE",
            "IMP", "IN", "INDEX", "INNER", "INSERT", "INT", "INTEGER", "INTEGER1", "INTEGER2", "INTEGER4",
            "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LOGICAL", "LOGICAL1", "LONG", "LONGBINARY",
            "LONGTEXT", "MEMO", "MOD", "MONEY", "NOT", "NULL", "NUMBER", "NUMERIC", "OLEOBJECT", "ON",
            "OPTION", "OR", "ORDER", "OUTER", "OWNERACCESS", "PARAMETERS", "PERCENT", "PIVOT", "PRIMARY",
            "PROCEDURE", "REAL", "REFERENCES", "RIGHT", "SELECT", "SET", "SHORT", "SINGLE", "SMALLINT",
            "SOME", "STRING", "TABLE", "TEXT", "TIME", "TIMESTAMP", "TOP", "TRANSFORM", "TRUE", "UNION",
            "UNIQUE", "UPDATE", "VALUE", "VALUES", "VARBINARY", "VARCHAR", "WHERE", "WITH", "XOR", "YES",
            "YESNO",
        };
        QSet<QString> s;
        for (const char* w : list) s.insert(QString::fromLatin1(w));
        return s;
    }();
    // The list is all upper case, so the word is upper-cased before the lookup: date and Date both
    // match DATE.
    return words.contains(word.toUpper());
}

bool isReservedWord(const QString& word) {
    if (isJetReservedWord(word)) return true;
    const QByteArray utf8 = word.toUtf8();
    // The engine's check takes the word's UTF-8 bytes with an explicit length and returns nonzero
    // for one of its keywords.
    return sqlite3_keyword_check(utf8.constData(), static_cast<int>(utf8.size())) != 0;
}

}  // namespace db
