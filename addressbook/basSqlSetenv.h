#pragma once

#include <QString>

namespace db {
class Connection;
class Recordset;
}  // namespace db

namespace basSqlSetenv {

// The settings row of the base database into rows; false when the read fails.
bool OpenSetenv(db::Connection& base, db::Recordset& rows);
// Store the book opened last, or the four application settings; false when the statement fails.
bool UpdateLastOpenFile(db::Connection& base, const QString& path);
bool UpdateSetenv(db::Connection& base, const QString& gaisen, const QString& userId, const QString& enqSite,
                  const QString& returnUrl);

}  // namespace basSqlSetenv
