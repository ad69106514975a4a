#pragma once

#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

// Whether a file is a book of this system, and its book password.
namespace basCommon {

// True when the connection exists, is open and answers.
bool IsDbConnected(const db::Connection* c);
// Opens rs on the INFO row of the book; always true. Failures pass on as db::Error.
bool OpenInfo(db::Connection& c, db::Recordset& rs);
// On a read-only connection of their own, which changes nothing in the file: does the file hold the
// INFO row 'LUMARO' (any failure: false), and its stored password ("" for none, Null or any failure).
bool IsOwnDatabase(const QString& connectionString);
// Why the file cannot be opened as a book, on the same connection: "" when it holds the INFO row 'LUMARO';
// NotOwnDatabase() for a file that is no book of this system (no database, no INFO table, no such row);
// whatever else stops it (another program has it, it cannot be read, it is damaged) in its own words.
QString WhyNotOwnDatabase(const QString& connectionString);
// "Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"
QString NotOwnDatabase();
QString GetDbPassword(const QString& connectionString);
// Stores a new book password (its hashed form; "" removes it); always true. Failures pass on.
bool SetDbPassword(db::Connection& c, const QString& password);
// A password that an older version stored as plain text is stored again hashed, once the right one
// was typed. True when it was rewritten. Failures pass on.
bool RehashDbPassword(db::Connection& c, const QString& typed);

}  // namespace basCommon
