/*
 * Tests the accountstore functions directly against the fixture's database, without any window.
 * Each test inserts or updates an account with a password argument, where {} leaves the password
 * alone, {true, text} sets it, and {true, empty} clears it. It then checks the row's columns and
 * decodes the password through basSqlAccount and accountsecret. Further cases cover copying from
 * another row, a failing secret, deleting whole subtrees even with looping parents, folders,
 * renaming, listing children, and kindOf.
 */
#include "addressbook/AccountSecret.h"
#include "addressbook/basSqlAccount.h"
#include "lm_accountdlg/tests/AccountFixture.h"
#include "platform/secrets/SecretStore.h"

namespace {

accountstore::Account sample(const QString& name) {
    accountstore::Account a;
    a.name = name;
    a.sender = u"送信者"_s;
    a.mailAddress = u"from@example.jp"_s;
    a.smtpHost = u"smtp.example.jp"_s;
    a.smtpPort = u"587"_s;
    a.textSig = u"--\r\n署名"_s;
    a.handy = u"090"_s;
    return a;
}

// This opens the row and decodes its password. A failed open is recorded but does not stop the
// decode.
QString password(db::Connection& c, int no) {
    db::Recordset rows;
    EXPECT_TRUE(basSqlAccount::OpenAccount(c, rows, no));
    return accountsecret::Password(rows);
}

using StoreTest = AccountTest;

TEST_F(StoreTest, ANewAccountRow) {
    const int folder = addRow(0, u"F"_s, u"営業"_s);
    const int no = accountstore::insertAccount(c, folder, sample(u"O'Brien %2"_s), {});
    // The name is appended after arg(), so its own "%2" is not filled in. The quote and the "%2"
    // must both come back exactly as given.
    EXPECT_EQ(rows(), u"%1<0:F 営業 %2<%1:A "_s.arg(folder).arg(no) + u"O'Brien %2"_s);
    EXPECT_EQ(column(no, u"P_ACCOUNT_NO"_s), QString::number(folder));
    EXPECT_EQ(column(no, u"SMTP_PORT"_s), u"587"_s);
    EXPECT_EQ(column(no, u"TEXT_SIG"_s), u"--\r\n署名"_s);
    // Fields left unset in the sample are written as empty strings, while the two columns below
    // stay NULL.
    for (const QString& empty : {u"POP_HOST"_s, u"POP_PORT"_s, u"USERID"_s, u"PSWD"_s, u"HTML_SIG"_s, u"OFFICE_NAME"_s,
                                 u"ADDRESS2"_s})
        EXPECT_EQ(column(no, empty), QString()) << empty.toStdString();
    EXPECT_EQ(column(no, u"OFFICE_POSITION"_s), u"<null>"_s);
    EXPECT_EQ(column(no, u"AREA_NUMBER"_s), u"<null>"_s);
    const auto back = accountstore::account(c, no);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, u"O'Brien %2"_s);
    // An empty password argument stores no password.
    EXPECT_FALSE(back->hasPassword);
}

TEST_F(StoreTest, APasswordNeverReachesTheDatabaseAndComesBackAfterARestart) {
    const QString secret = u"Pop-Pass-7391"_s;
    const int no = accountstore::insertAccount(c, 0, sample(u"a"_s), {true, secret});
    const QString pswd = column(no, u"PSWD"_s);
    // The stored value carries a "lmsec:gcm1:" prefix instead of the secret itself.
    EXPECT_TRUE(pswd.startsWith(u"lmsec:gcm1:"_s));
    EXPECT_TRUE(accountstore::account(c, no)->hasPassword);
    c.execute(u"UPDATE ACCOUNT SET USERID = 'visible-user-42' WHERE ACCOUNT_NO = ?"_s, {no});
    c.close();
    EXPECT_TRUE(onDisk(u"visible-user-42"_s));  // what the table does hold is found by the same look
    EXPECT_FALSE(onDisk(secret));

    // A restart: a new connection, and nothing but the key file and the row to go by.
    c = db::Connection(base);
    EXPECT_EQ(password(c, no), secret);
    // Another account's row cannot pass the ciphertext off as its own.
    const int other = addRow(0, u"A"_s, u"b"_s);
    c.execute(u"UPDATE ACCOUNT SET PSWD = ? WHERE ACCOUNT_NO = ?"_s, {pswd, other});
    // Decoding another row's copied ciphertext throws secrets::Error, so the value is tied to the
    // row it was written for.
    EXPECT_THROW(password(c, other), secrets::Error);
}

TEST_F(StoreTest, AChangedPasswordReplacesTheOld) {
    const int no = accountstore::insertAccount(c, 0, sample(u"a"_s), {true, u"first-secret-1"_s});
    const QString first = column(no, u"PSWD"_s);

    accountstore::Account changed = sample(u"a2"_s);
    accountstore::updateAccount(c, no, changed, {});  // not typed: kept
    EXPECT_EQ(column(no, u"PSWD"_s), first);
    EXPECT_EQ(column(no, u"NAME"_s), u"a2"_s);

    accountstore::updateAccount(c, no, changed, {true, u"second-secret-2"_s});
    EXPECT_NE(column(no, u"PSWD"_s), first);
    // The new secret decodes, and neither the old nor the new one appears in the database files.
    EXPECT_EQ(password(c, no), u"second-secret-2"_s);
    EXPECT_FALSE(onDisk(u"first-secret-1"_s));
    EXPECT_FALSE(onDisk(u"second-secret-2"_s));

    accountstore::updateAccount(c, no, changed, {true, QString()});  // typed empty: none
    EXPECT_EQ(column(no, u"PSWD"_s), QString());
    EXPECT_EQ(password(c, no), QString());
}

TEST_F(StoreTest, ACopyTakesThePasswordUnderItsOwnNumber) {
    const int folder = addRow(0, u"F"_s, u"f"_s);
    const int no = accountstore::insertAccount(c, folder, sample(u"a"_s), {true, u"copied-secret"_s});
    // The fifth argument names the row to copy the password from, and {} means nothing was typed.
    const int copy = accountstore::insertAccount(c, folder, sample(u"a"_s), {}, no);
    EXPECT_NE(copy, no);
    EXPECT_EQ(column(copy, u"P_ACCOUNT_NO"_s), QString::number(folder));
    EXPECT_EQ(column(copy, u"HTML_SIG"_s), u" "_s);
    EXPECT_EQ(column(no, u"HTML_SIG"_s), QString());
    // Even with the same password, the copy's stored value differs from the original's.
    EXPECT_NE(column(copy, u"PSWD"_s), column(no, u"PSWD"_s));
    EXPECT_EQ(password(c, copy), u"copied-secret"_s);

    // A typed password wins over the copied one, and the source row is left untouched.
    const int typed = accountstore::insertAccount(c, folder, sample(u"a"_s), {true, u"own"_s}, no);
    EXPECT_EQ(password(c, typed), u"own"_s);
    EXPECT_EQ(password(c, no), u"copied-secret"_s);
}

TEST_F(StoreTest, AFailingSecretWritesNoRow) {
    const int no = accountstore::insertAccount(c, 0, sample(u"a"_s), {true, u"x"_s});
    QFile::remove(dir.filePath(u"config/Lumaro/secrets.key"_s));  // the copy's password cannot be read now
    const QString before = rows();
    // The copy needs the source's password, which can no longer be read, so the insert throws. The
    // check below shows no half-written row is left behind.
    EXPECT_THROW(accountstore::insertAccount(c, 0, sample(u"b"_s), {}, no), secrets::Error);
    EXPECT_EQ(rows(), before);
}

TEST_F(StoreTest, DeletingAFolderTakesEveryRowBelowIt) {
    const int f = addRow(0, u"F"_s, u"f"_s);
    const int g = addRow(f, u"F"_s, u"g"_s);
    const int a = addRow(g, u"A"_s, u"a"_s);
    const int h = addRow(g, u"F"_s, u"h"_s);
    addRow(h, u"A"_s, u"deep"_s);
    const int kept = addRow(0, u"A"_s, u"kept"_s);
    const int loop1 = addRow(0, u"F"_s, u"loop1"_s);
    const int loop2 = addRow(loop1, u"F"_s, u"loop2"_s);
    // loop1 and loop2 are now each other's parents.
    c.execute(u"UPDATE ACCOUNT SET P_ACCOUNT_NO = ? WHERE ACCOUNT_NO = ?"_s, {loop2, loop1});
    Q_UNUSED(a);

    accountstore::deleteTree(c, f);
    accountstore::deleteTree(c, loop1);  // parents in a loop: each row once, and it ends
    // The f subtree (g, a, h, deep) and both loop rows are gone; only "kept" remains.
    EXPECT_EQ(rows(), u"%1<0:A kept"_s.arg(kept));
}

TEST_F(StoreTest, FoldersAndNamesAreStoredAsTyped) {
    const int f = accountstore::insertFolder(c, 0, u"%1 %2 '"_s);
    EXPECT_EQ(column(f, u"KIND"_s), u"F"_s);
    // A folder row leaves the account columns such as SENDER as NULL.
    EXPECT_EQ(column(f, u"SENDER"_s), u"<null>"_s);
    accountstore::rename(c, f, u"新 %2"_s);
    EXPECT_EQ(column(f, u"NAME"_s), u"新 %2"_s);
    const QList<accountstore::Node> top = accountstore::children(c, 0);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top.at(0).name, u"新 %2"_s);
    EXPECT_EQ(accountstore::kindOf(c, f), u"F"_s);
    // An unknown number gives an empty kind rather than an error.
    EXPECT_EQ(accountstore::kindOf(c, 999), QString());
}

}  // namespace
