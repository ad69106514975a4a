/*
 * Tells whether a file is a book of this system by looking for the INFO row whose DB_CODE is
 * 'LUMARO'. It also reads, stores and upgrades the book password kept in that row's PSWD. The
 * probes open their own read-only connection and turn failures into an empty or explanatory
 * result. The writers use the caller's connection and let db::Error through. Hashing and
 * comparison are left to bookpassword.
 */
#include "addressbook/BookDatabase.h"

#include "addressbook/BookPassword.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace basCommon {

bool IsDbConnected(const db::Connection* c) {
    if (!c || !c->isOpen()) return false;
    try {
        // A trivial query proves the connection still answers. scalar is not const, hence the
        // const_cast, and any db::Error counts as not connected.
        return const_cast<db::Connection*>(c)->scalar(u"SELECT 1"_s).toInt() == 1;
    } catch (const db::Error&) {
        return false;
    }
}

bool OpenInfo(db::Connection& c, db::Recordset& rs) {
    rs = c.query(u"SELECT * FROM INFO WHERE DB_CODE = 'LUMARO'"_s);
    return true;
}

bool IsOwnDatabase(const QString& connectionString) { return WhyNotOwnDatabase(connectionString).isEmpty(); }

QString NotOwnDatabase() { return u"Lumaroのﾃﾞｰﾀﾍﾞｰｽではありません"_s; }

QString WhyNotOwnDatabase(const QString& connectionString) {
    const QString notOurs = NotOwnDatabase();
    try {
        db::Connection c(connectionString, db::Access::ReadOnly);
        // The table and column checks run first, so an unrelated database answers with
        // NotOwnDatabase() instead of failing the query on INFO.
        if (!db::catalog::tables(c).contains(u"INFO"_s, Qt::CaseInsensitive)) return notOurs;
        const QList<db::JetColumn> columns = db::catalog::columns(c, u"INFO"_s);
        if (std::none_of(columns.begin(), columns.end(),
                         [](const db::JetColumn& col) { return col.name.compare(u"DB_CODE"_s, Qt::CaseInsensitive) == 0; }))
            return notOurs;
        db::Recordset rs;
        OpenInfo(c, rs);
        return rs.eof() ? notOurs : QString();
    } catch (const db::Error& e) {
        // Only an engine error saying the file is no database counts as not ours. Every other
        // error is returned in the engine's own message.
        return e.cause() == db::Error::Cause::NotADatabase ? notOurs : e.message();
    }
}

QString GetDbPassword(const QString& connectionString) {
    try {
        db::Connection c(connectionString, db::Access::ReadOnly);
        db::Recordset rs;
        OpenInfo(c, rs);
        // PSWD is returned as stored, hashed or plain; compare it only through
        // bookpassword::matches.
        return rs.eof() ? QString() : rs.text(u"PSWD"_s);
    } catch (const db::Error&) {
        return {};
    }
}

bool SetDbPassword(db::Connection& c, const QString& password) {
    c.execute(u"UPDATE INFO SET PSWD = ? WHERE DB_CODE = 'LUMARO'"_s, {bookpassword::hash(password)});
    return true;
}

bool RehashDbPassword(db::Connection& c, const QString& typed) {
    QString stored;
    {
        db::Recordset rs;
        OpenInfo(c, rs);
        if (rs.eof()) return false;
        stored = rs.text(u"PSWD"_s);
    }
    // Only a plain-text value that the typed text matches is rewritten. Hashed or empty values and
    // a wrong password return false, so calling this after every login rewrites at most once.
    if (bookpassword::isHashed(stored) || !bookpassword::matches(stored, typed)) return false;
    return SetDbPassword(c, typed);
}

}  // namespace basCommon
