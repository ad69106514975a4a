/*
 * Small shared database helpers for connection strings, SEQNO numbering, quoting, tolerant column
 * reads, account signatures, attachment checks and input-method state. Most readers swallow
 * db::Error and return an empty or false value, while NextSeqNo lets failures pass on.
 */
#include "addressbook/basCommon.h"

#include "addressbook/DatabasePassword.h"
#include "addressbook/SeqNo.h"
#include "addressbook/basSqlAccount.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/forms/InputMethod.h"

using namespace Qt::StringLiterals;

namespace basCommon {

QString MakeConnectString(const QString& path) { return db::makeConnectionString(path, databasePassword()); }

int NextSeqNo(const QString& connectionString, const QString& counter) {
    // The name is checked before it is pasted into the UPDATE, and again by the overload this
    // calls.
    if (!seqno::isCounter(counter)) throw db::Error(u"SEQNO に項目がありません: "_s + counter);
    db::Connection c(connectionString);
    return NextSeqNo(c, counter);
}

int NextSeqNo(db::Connection& c, const QString& counter) {
    if (!seqno::isCounter(counter)) throw db::Error(u"SEQNO に項目がありません: "_s + counter);
    // Raised and read under one write lock: between two autocommits another process could raise it too.
    db::Transaction t(c);
    // The name is substituted as the caller spelled it; the column match in the query does not
    // depend on case.
    c.execute(u"UPDATE SEQNO SET %1 = %1+1 WHERE SEQNO_ID='00000000'"_s.arg(counter));
    int number = 0;
    {
        // The block closes the Recordset before the commit.
        db::Recordset rows = c.query(u"SELECT * FROM SEQNO WHERE SEQNO_ID='00000000'"_s);
        if (rows.eof()) throw db::Error(u"SEQNO の行がありません"_s);
        number = rows.value(counter).toInt();
    }
    t.commit();
    return number;
}

QString EscapeQuote(const QString& text) {
    QString out = text;
    // For example, O'Neil becomes O''Neil.
    return out.replace(u'\'', u"''"_s);
}

QString GetFieldText(const db::Recordset& rows, const QString& column) {
    try {
        return rows.text(column);
    } catch (const db::Error&) {
        return {};
    }
}

QString BoolText(bool value) { return value ? u"true"_s : u"false"_s; }

QString GetAccountSignature(db::Connection& base, int account) {
    try {
        db::Recordset rows;
        if (!basSqlAccount::OpenAccount(base, rows, account)) return {};
        const QString signature = GetFieldText(rows, u"TEXT_SIG"_s);
        // The signature is "\r\n\r\nSig" for "Sig", and "" when it is empty.
        return signature.isEmpty() ? QString() : u"\r\n\r\n"_s + signature;
    } catch (const db::Error&) {
        return {};
    }
}

bool HasAttachment(const db::Recordset& content) {
    try {
        const QVariant v = content.value(u"ATTACH_NO"_s);
        // ATTACH_NO 0, a negative value or Null all give false.
        return !v.isNull() && v.toLongLong() >= 1;
    } catch (const db::Error&) {
        return false;
    }
}

void SetImeOpen(QWidget* window, int open) { forms::setImeOpen(window, open != 0); }

bool GetImeOpen(const QWidget* window) { return forms::imeOpen(window); }

}  // namespace basCommon
