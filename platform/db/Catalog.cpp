#include "platform/db/Catalog.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/Session.h"

#include <QFile>
#include <QFileInfo>

namespace db::catalog {

void createDatabase(const QString& connectionString) {
    const QString path = ConnectionString::parse(connectionString).dataSource();
    if (QFileInfo::exists(path)) throw Error(QStringLiteral("ファイルは既に存在します: ") + path);
    // Books hold personal data: readable by their owner only, whatever the umask. SQLite gives the -wal
    // and -shm files the mode of the database file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Error(QStringLiteral("ファイルを作成できません: ") + path + QStringLiteral(" (") + file.errorString() + u')');
    file.close();
    try {
        // Opening with create writes the header (WAL mode is set on open), so the file is complete at once.
        detail::Session session(path, Access::ReadWrite, true);
    } catch (const Error&) {
        QFile::remove(path);
        throw;
    }
}

void allowZeroLengthAll(Connection&) {}

QStringList tables(Connection& c) {
    QStringList out;
    for (Recordset rs = c.query(QStringLiteral(
             "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
         !rs.eof(); rs.moveNext())
        out << rs.value(0).toString();
    return out;
}

QList<JetColumn> columns(Connection& c, const QString& table) {
    QList<JetColumn> out;
    for (Recordset rs = c.query(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?) ORDER BY cid"),
                                {table});
         !rs.eof(); rs.moveNext()) {
        JetColumn col;
        col.name = rs.value(0).toString();
        if (!jetTypeFromDeclared(rs.value(1).toString(), &col.type, &col.size))
            throw Error(QStringLiteral("不明な列の型です: ") + table + u'.' + col.name);
        col.notNull = rs.value(2).toInt() != 0;
        out << col;
    }
    return out;
}

int textSize(Connection& c, const QString& table, const QString& column) {
    for (const JetColumn& col : columns(c, table))
        if (col.type == JetType::Text && col.name.compare(column, Qt::CaseInsensitive) == 0) return col.size;
    return 0;
}

QList<Key> keys(Connection& c, const QString& table) {
    QList<Key> out;
    for (Recordset rs = c.query(QStringLiteral("SELECT name, origin FROM pragma_index_list(?) WHERE origin IN ('pk', 'u') "
                                               "ORDER BY seq DESC"),
                                {table});
         !rs.eof(); rs.moveNext()) {
        Key k;
        k.primary = rs.value(1).toString() == QStringLiteral("pk");
        for (Recordset cols = c.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                      {rs.value(0)});
             !cols.eof(); cols.moveNext())
            k.columns << cols.value(0).toString();
        out << k;
    }
    // A COUNTER key is the row id itself and has no index of its own.
    for (Recordset rs = c.query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1 AND type = 'INTEGER'"),
                                {table});
         !rs.eof(); rs.moveNext())
        out.prepend(Key{true, {rs.value(0).toString()}});
    return out;
}

}  // namespace db::catalog
