/*
 * Reads and writes the account tree held in ACCOUNT, and keeps each row's PSWD reference in step
 * with the secret store. Every write that touches several rows or a password runs in one
 * db::Transaction. Secrets are stored once the row has its number, and removed only after the
 * delete or update has committed, so a failed statement never drops a secret that a row still
 * refers to. Deletion first collects the whole subtree, children first, and only then deletes.
 */
#include "lm_accountdlg/AccountStore.h"

#include "addressbook/AccountSecret.h"
#include "platform/db/Connection.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace accountstore {
namespace {

// The new row's number is read as the highest ACCOUNT_NO right after its INSERT, inside the same
// transaction.
const QString kNewNumber = u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s;

// The order is NAME through HANDY, skipping PSWD. It matches the placeholders of the INSERT after
// the parent, and the SET list of the UPDATE, so the three lists must change together.
db::Params texts(const Account& a) {
    return {a.name,       a.sender,        a.mailAddress, a.smtpHost,  a.smtpPort, a.popHost,
            a.popPort,    a.userId,        a.textSig,     a.officeName, a.officeSection,
            a.telNumber,  a.faxNumber,     a.address1,    a.address2,  a.handy};
}

// The PSWD reference is read before the row is deleted, so the secret can still be removed after
// the commit.
struct Doomed {
    int no;
    QString pswd;
};

// Children first, each row once even if the rows' parents run in a loop.
void collect(db::Connection& c, int no, QSet<int>& seen, QList<Doomed>& out) {
    // The seen set stops a loop of parents: a number met again is skipped, so each row is listed
    // once.
    if (seen.contains(no)) return;
    seen.insert(no);
    // All child numbers are read before recursing, so each deeper query starts after this
    // recordset is finished. For example, folder 3 holding account 5 yields [5, 3].
    QList<int> below;
    for (db::Recordset rs = c.query(u"SELECT ACCOUNT_NO FROM ACCOUNT WHERE P_ACCOUNT_NO = ?"_s, {no}); !rs.eof();
         rs.moveNext())
        below << rs.value(0).toInt();
    for (int child : below) collect(c, child, seen, out);
    out << Doomed{no, c.scalar(u"SELECT PSWD FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {no}).toString()};
}

}  // namespace

// A parent of 0 gives the top-level rows, which hang under the root node.
QList<Node> children(db::Connection& c, int parent) {
    QList<Node> out;
    for (db::Recordset rs = c.query(u"SELECT ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME FROM ACCOUNT WHERE P_ACCOUNT_NO = ? "
                                    u"ORDER BY ACCOUNT_NO"_s,
                                    {parent});
         !rs.eof(); rs.moveNext())
        out << Node{rs.value(0).toInt(), rs.value(1).toInt(), rs.text(u"KIND"_s), rs.text(u"NAME"_s)};
    return out;
}

QString kindOf(db::Connection& c, int no) {
    return c.scalar(u"SELECT KIND FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {no}).toString();
}

// Returns nullopt when there is no such row. The stored password itself is never read here: only
// whether PSWD is non-empty.
std::optional<Account> account(db::Connection& c, int no) {
    db::Recordset rs = c.query(u"SELECT * FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {no});
    if (rs.eof()) return std::nullopt;
    Account a;
    // fields and columns are parallel: index i reads column i into field i, so both arrays must
    // keep the same order and length.
    QString* fields[] = {&a.name,     &a.sender,     &a.mailAddress, &a.smtpHost,      &a.smtpPort,  &a.popHost,
                         &a.popPort,  &a.userId,     &a.textSig,     &a.officeName,    &a.officeSection,
                         &a.telNumber, &a.faxNumber, &a.address1,    &a.address2,      &a.handy};
    const char16_t* columns[] = {u"NAME",        u"SENDER",         u"MAIL_ADDRESS", u"SMTP_HOST", u"SMTP_PORT",
                                 u"POP_HOST",    u"POP_PORT",       u"USERID",       u"TEXT_SIG",  u"OFFICE_NAME",
                                 u"OFFICE_SECTION", u"TEL_NUMBER",  u"FAX_NUMBER",   u"ADDRESS1",  u"ADDRESS2",
                                 u"HANDY"};
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = rs.text(QString::fromUtf16(columns[i]));
    a.hasPassword = !rs.text(u"PSWD"_s).isEmpty();
    return a;
}

int insertAccount(db::Connection& c, int parent, const Account& a, const Password& p, int copiedFrom) {
    // A non-zero copiedFrom marks a copy. A typed password replaces any copied one, so PSWD is
    // read from the source only for a copy with nothing typed.
    const bool copy = copiedFrom != 0;
    // The copied account's password is read before anything is written: a failure leaves no row.
    const QString copiedPswd =
        copy && !p.typed ? c.scalar(u"SELECT PSWD FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {copiedFrom}).toString() : QString();
    db::Transaction t(c);
    db::Params values{parent};
    // Values are the parent, the 16 texts and HTML_SIG, 18 in all. KIND 'A' and an empty PSWD are
    // literals in the statement.
    values << texts(a) << (copy ? u" "_s : u""_s);
    c.execute(u"INSERT INTO ACCOUNT(P_ACCOUNT_NO,KIND,NAME,SENDER,MAIL_ADDRESS,SMTP_HOST,SMTP_PORT,POP_HOST,POP_PORT,"
              u"USERID,PSWD,TEXT_SIG,OFFICE_NAME,OFFICE_SECTION,TEL_NUMBER,FAX_NUMBER,ADDRESS1,ADDRESS2,HANDY,HTML_SIG) "
              u"VALUES(?,'A',?,?,?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,?)"_s,
              values);
    const int no = c.scalar(kNewNumber).toInt();
    // The secret is keyed by the new number, so it is stored once the row has one.
    const QString pswd = p.typed ? accountsecret::store(no, p.text)
                                 : (copy ? accountsecret::copy(copiedFrom, copiedPswd, no) : QString());
    // An empty reference leaves the PSWD written by the INSERT.
    if (!pswd.isEmpty()) c.execute(u"UPDATE ACCOUNT SET PSWD = ? WHERE ACCOUNT_NO = ?"_s, {pswd, no});
    t.commit();
    return no;
}

void updateAccount(db::Connection& c, int no, const Account& a, const Password& p) {
    // The 16 texts are bound first and the number last, matching the SET list followed by the
    // WHERE.
    db::Transaction t(c);
    db::Params values = texts(a);
    values << no;
    c.execute(u"UPDATE ACCOUNT SET NAME = ?, SENDER = ?, MAIL_ADDRESS = ?, SMTP_HOST = ?, SMTP_PORT = ?, POP_HOST = ?, "
              u"POP_PORT = ?, USERID = ?, TEXT_SIG = ?, OFFICE_NAME = ?, OFFICE_SECTION = ?, TEL_NUMBER = ?, "
              u"FAX_NUMBER = ?, ADDRESS1 = ?, ADDRESS2 = ?, HANDY = ? WHERE ACCOUNT_NO = ?"_s,
              values);
    if (p.typed) {
        // The old reference is read before it is overwritten, because it is still needed to remove
        // the old secret.
        const QString old = c.scalar(u"SELECT PSWD FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {no}).toString();
        const QString pswd = accountsecret::store(no, p.text);
        c.execute(u"UPDATE ACCOUNT SET PSWD = ? WHERE ACCOUNT_NO = ?"_s, {pswd, no});
        // The commit comes before the removal, so the old secret goes only once the row no longer
        // points to it.
        t.commit();
        // A password typed empty drops the old one from the secret service.
        if (pswd.isEmpty()) accountsecret::remove(no, old);
        return;
    }
    t.commit();
}

int insertFolder(db::Connection& c, int parent, const QString& name) {
    db::Transaction t(c);
    // A folder row sets only its parent, its kind and its name.
    c.execute(u"INSERT INTO ACCOUNT(P_ACCOUNT_NO,KIND,NAME) VALUES(?,'F',?)"_s, {parent, name});
    const int no = c.scalar(kNewNumber).toInt();
    t.commit();
    return no;
}

void rename(db::Connection& c, int no, const QString& name) {
    // A single statement needs no transaction. A number with no row changes nothing and raises no
    // error.
    c.execute(u"UPDATE ACCOUNT SET NAME = ? WHERE ACCOUNT_NO = ?"_s, {name, no});
}

void deleteTree(db::Connection& c, int no) {
    QList<Doomed> rows;
    QSet<int> seen;
    // collect runs inside the transaction, so the rows it reads are the rows it deletes.
    db::Transaction t(c);
    collect(c, no, seen, rows);
    for (const Doomed& d : rows) c.execute(u"DELETE FROM ACCOUNT WHERE ACCOUNT_NO = ?"_s, {d.no});
    t.commit();
    // Secrets are removed only after the commit. If a DELETE throws, t is not committed and no
    // secret is touched.
    for (const Doomed& d : rows) accountsecret::remove(d.no, d.pswd);
}

}  // namespace accountstore
