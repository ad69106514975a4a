/*
 * Reads and raises the counters of the SEQNO table, one column per counter. Every call first maps
 * the counter to its own spelling in counterNames, so an unknown name throws db::Error before any
 * SQL is built.
 */
#include "addressbook/SeqNo.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"

namespace seqno {
namespace {

// A counter name becomes a column name in the statement, so only the table's own names pass.
QString checked(const QString& counter) {
    // The match ignores case, and the table's spelling is what goes into the statement.
    for (const QString& name : counterNames())
        if (name.compare(counter, Qt::CaseInsensitive) == 0) return name;
    throw db::Error(QStringLiteral("SEQNO に項目がありません: ") + counter);
}

}  // namespace

const QStringList& counterNames() {
    static const QStringList names{
        QStringLiteral("ADDRESS"),  QStringLiteral("FOLDER"),       QStringLiteral("SELECT_COND"),
        QStringLiteral("REPLACE"),  QStringLiteral("REPLACE_M"),    QStringLiteral("REPLACE_COND"),
        QStringLiteral("PROFILE"),  QStringLiteral("MAPPING"),      QStringLiteral("C_FOLDER"),
        QStringLiteral("CONTENT"),  QStringLiteral("PRJ_NO"),       QStringLiteral("SENDBOX"),
        QStringLiteral("SENDLOG")};
    return names;
}

bool isCounter(const QString& name) {
    for (const QString& n : counterNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int getfrom_seqno(db::Connection& c, const QString& counter) {
    const QString f = checked(counter);
    const QVariant v = c.scalar(QStringLiteral("select ") + f + QStringLiteral(" from seqno"));
    // An invalid scalar means the query returned no row.
    if (!v.isValid()) throw MissingRow();
    return v.toInt();
}

void update_seqno(db::Connection& c, const QString& counter) {
    const QString f = checked(counter);
    c.execute(QStringLiteral("update seqno set ") + f + QStringLiteral(" = ") + f + QStringLiteral("+1"));
}

void raise_seqno(db::Connection& c, const QString& counter, int atLeast) {
    const QString f = checked(counter);
    // The WHERE clause keeps the counter from being lowered: at 5 with atLeast 8 it becomes 8,
    // while at 9 it stays 9.
    c.execute(QStringLiteral("update seqno set ") + f + QStringLiteral(" = ? where ") + f +
                  QStringLiteral(" < ?"),
              {atLeast, atLeast});
}

}  // namespace seqno
