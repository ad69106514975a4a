#include "addressbook/BookDatabase.h"

#include "addressbook/BookPassword.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace basCommon {

bool IsDbConnected(const db::Connection* c) {
    if (!c || !c->isOpen()) return false;
    try {
        return const_cast<db::Connection*>(c)->scalar(u"SELECT 1"_s).toInt() == 1;
    } catch (const db::Error&) {
        return false;
    }
}

bool OpenInfo(db::Connection& c, db::Recordset& rs) {
    rs = c.query(u"SELECT * FROM INFO WHERE DB_CODE = 'LUMARO'"_s);
    return true;
}

bool IsOwnDatabase(const QString& connectionString) {
    try {
        db::Connection c(connectionString, db::Access::ReadOnly);
        db::Recordset rs;
        OpenInfo(c, rs);
        return !rs.eof();
    } catch (const db::Error&) {
        return false;
    }
}

QString GetDbPassword(const QString& connectionString) {
    try {
        db::Connection c(connectionString, db::Access::ReadOnly);
        db::Recordset rs;
        OpenInfo(c, rs);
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
    if (bookpassword::isHashed(stored) || !bookpassword::matches(stored, typed)) return false;
    return SetDbPassword(c, typed);
}

}  // namespace basCommon
