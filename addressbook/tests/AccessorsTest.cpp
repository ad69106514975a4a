/*
 * Tests the SQL accessor functions against a freshly built book and a base database, both in a
 * temporary folder. The fixture opens both connections, so a test can also point an accessor at
 * the wrong file to check its failure path. The book has no ACCOUNT or SETENV table, and the base
 * database has no FIELD table. The cases check that quote marks and other SQL text in values are
 * stored and matched exactly as typed. They also check how empty, null and out-of-range values are
 * read.
 */
#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlField.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "addressbook/basSqlSetenv.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AccessorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The book is built from the sample fields, so FIELD holds seven rows.
        c = db::Connection(testing_books::makeBook(dir, u"acc.lmdb"_s));
        const QString basePath = dir.filePath(u"base.mdb"_s);
        // The base database file must exist before a connection is opened on it.
        programfiles::createBaseDatabase(basePath);
        base = db::Connection(basCommon::MakeConnectString(basePath));
    }
    QTemporaryDir dir;
    db::Connection c, base;
};

TEST_F(AccessorsTest, AddressesAndRecordExists) {
    // The doubled quote is SQL escaping inside the literal. The stored name has a single quote, as
    // the check that follows reads back.
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (5, 'O''Hara')"_s);
    db::Recordset rows;
    EXPECT_TRUE(basSqlAddress::OpenAddress(c, rows, 5));
    EXPECT_EQ(rows.text(u"NAME1"_s), u"O'Hara"_s);
    // A missing address still returns true. Only eof tells the two cases apart.
    EXPECT_TRUE(basSqlAddress::OpenAddress(c, rows, 6));  // true, and nothing found
    EXPECT_TRUE(rows.eof());
    // RecordExists runs the caller's whole statement. LIKE 'o%' is expected to match the stored
    // capital O.
    EXPECT_TRUE(basSqlAddress::RecordExists(c, u"SELECT * FROM ADDRESS WHERE NAME1 LIKE 'o%'"_s));
    EXPECT_FALSE(basSqlAddress::RecordExists(c, u"SELECT * FROM ADDRESS WHERE ADDRESS_NO = 6"_s));
    // An unknown table is not reported as false. The error is thrown.
    EXPECT_THROW(basSqlAddress::RecordExists(c, u"SELECT * FROM NOWHERE"_s), db::Error);
}

TEST_F(AccessorsTest, SendBoxAndLog) {
    c.execute(u"INSERT INTO SENDBOX VALUES (1, 'M', '件名', '2026/12/14 10:00:00', 2, 0, 1, '0', 1)"_s);
    c.execute(u"INSERT INTO SENDBOX VALUES (2, 'F', 'fax', '2026/12/14', 0, 0, 1, '0', 1)"_s);
    // Job 1 gets two log rows and job 2 none, so both the counted and the empty case of
    // OpenSendlog are checked.
    for (int a = 1; a <= 2; ++a)
        c.execute(u"INSERT INTO SENDLOG (SENDBOX_NO, ADDRESS_NO, SEND_DATE, STATUS) VALUES (1, ?, '2026/12/14', '9')"_s, {a});
    db::Recordset rows;
    EXPECT_EQ(basSqlSendlog::OpenSendlog(c, rows, 1), 2);
    // The first row read is expected to be address 1, the first one inserted.
    EXPECT_EQ(rows.value(u"ADDRESS_NO"_s).toInt(), 1);
    EXPECT_EQ(basSqlSendlog::OpenSendlog(c, rows, 2), 0);
    EXPECT_TRUE(rows.eof());
    EXPECT_TRUE(basSqlSendbox::DeleteSendbox(c, 2));
    EXPECT_TRUE(basSqlSendbox::OpenSendboxAll(c, rows));
    // Only job 1 is left after the delete.
    EXPECT_EQ(rows.count(), 1);
}

TEST_F(AccessorsTest, Fields) {
    EXPECT_EQ(basSqlField::GetFieldName(c, u"NAME1"_s), u"姓"_s);
    // A lower-case id finds the same field, so the FIELD_ID match is expected not to depend on
    // case.
    EXPECT_EQ(basSqlField::GetFieldName(c, u"name1"_s), u"姓"_s);
    EXPECT_EQ(basSqlField::GetFieldName(c, u"A'B"_s), QString());  // found as typed: no such field
    EXPECT_TRUE(basSqlField::FieldExists(c, u"DM"_s));
    // The bound text is compared as a whole, so the appended condition matches no row.
    EXPECT_FALSE(basSqlField::FieldExists(c, u"DM' OR '1'='1"_s));
    EXPECT_TRUE(basSqlField::UpdateFieldOrder(c, u"NOTE"_s, true, 0));
    EXPECT_TRUE(basSqlField::UpdateFieldColSize(c, u"NOTE"_s, 40000));  // wider than 16 bits
    db::Recordset rows;
    EXPECT_TRUE(basSqlField::OpenFieldsBySeq(c, rows));
    // NOTE, just moved to position 0, is expected first in display order.
    EXPECT_EQ(rows.text(u"FIELD_ID"_s), u"NOTE"_s);
    EXPECT_EQ(rows.value(u"HIDDEN"_s), QVariant(true));
    EXPECT_EQ(rows.value(u"COLSIZE"_s), QVariant(40000));
    EXPECT_TRUE(basSqlField::OpenFields(c, rows));
    // Seven rows: the sample fields.
    EXPECT_EQ(rows.count(), 7);
    // A failing statement reports false (the base database has no FIELD table).
    EXPECT_FALSE(basSqlField::UpdateFieldColSize(base, u"NOTE"_s, 10));
    EXPECT_FALSE(basSqlField::UpdateFieldOrder(base, u"NOTE"_s, false, 1));
}

TEST_F(AccessorsTest, ContentTests) {
    // Each case lists the content's text, HTML and document columns, and whether it counts as mail
    // and as fax content. Print is expected to agree with fax. Case 3 has only a document file, so
    // it is fax content but not mail. Case 4's empty texts are expected to count the same as case
    // 5's nulls.
    const struct {
        int no;
        QVariant text, html, doc;
        bool mail, fax;
    } cases[] = {
        {1, u"本文"_s, {}, {}, true, true},  {2, {}, u"<p>x</p>"_s, {}, true, true},
        {3, {}, {}, u"/w/a.docx"_s, false, true}, {4, u""_s, u""_s, u""_s, false, false},
        {5, {}, {}, {}, false, false},
    };
    for (const auto& k : cases)
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, DOC_FILENAME, CREATE_DATE) "
                  u"VALUES (?, ?, ?, ?, '2026/12/14')"_s,
                  {k.no, k.text, k.html, k.doc});
    for (const auto& k : cases) {
        EXPECT_EQ(basSqlContent::IsMailContent(c, k.no), k.mail) << k.no;
        EXPECT_EQ(basSqlContent::IsFaxContent(c, k.no), k.fax) << k.no;
        EXPECT_EQ(basSqlContent::IsPrintContent(c, k.no), k.fax) << k.no;
    }
    // A content number with no row gives false for all three checks, not an error.
    EXPECT_FALSE(basSqlContent::IsMailContent(c, 99));
    EXPECT_FALSE(basSqlContent::IsFaxContent(c, 99));
    EXPECT_FALSE(basSqlContent::IsPrintContent(c, 99));

    // The values go in table column order. The last value, 3, is the number that OpenContentFolder
    // looks up, not the first value, 7.
    c.execute(u"INSERT INTO C_FOLDER VALUES (7, 0, 'C', '案内', 3)"_s);
    db::Recordset rows;
    EXPECT_TRUE(basSqlContent::OpenContentFolder(c, rows, 3));
    EXPECT_EQ(rows.text(u"C_FOLDER_NAME"_s), u"案内"_s);
}

TEST_F(AccessorsTest, HasAttachment) {
    const struct {
        QVariant attach;
        bool has;
    } cases[] = {{QVariant(), false}, {0, false}, {-3, false}, {1, true}, {12, true}};
    int no = 0;
    for (const auto& k : cases) {
        // no is incremented inside the bind list, so content numbers run from 1 to 5, and the same
        // value is used for the lookup.
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, ATTACH_NO, CREATE_DATE) VALUES (?, ?, '2026/12/14')"_s, {++no, k.attach});
        db::Recordset rows;
        basSqlContent::OpenContent(c, rows, no);
        EXPECT_EQ(basCommon::HasAttachment(rows), k.has) << no;
    }
    db::Recordset none;
    // A recordset that was never opened gives false instead of failing.
    EXPECT_FALSE(basCommon::HasAttachment(none));
}

TEST_F(AccessorsTest, AccountsAndSignature) {
    base.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME, TEXT_SIG) VALUES (0, 'A', '本社', '山田\r\n電話')"_s);
    base.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME) VALUES (0, 'A', '無署名')"_s);
    base.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME, TEXT_SIG) VALUES (0, 'A', '空', '')"_s);
    db::Recordset rows;
    // ACCOUNT_NO is not given in the inserts. The checks expect the three rows to be numbered 1 to
    // 3.
    EXPECT_TRUE(basSqlAccount::OpenAccount(base, rows, 1));
    EXPECT_FALSE(basSqlAccount::OpenAccount(base, rows, 9));
    EXPECT_FALSE(basSqlAccount::OpenAccount(c, rows, 1));  // a book has no ACCOUNT: false, no failure
    // A stored signature comes back behind two CRLF pairs. A null signature, an empty one and a
    // missing account all give an empty QString.
    EXPECT_EQ(basCommon::GetAccountSignature(base, 1), u"\r\n\r\n山田\r\n電話"_s);
    EXPECT_EQ(basCommon::GetAccountSignature(base, 2), QString());
    EXPECT_EQ(basCommon::GetAccountSignature(base, 3), QString());
    EXPECT_EQ(basCommon::GetAccountSignature(base, 9), QString());
}

TEST_F(AccessorsTest, SettingsAreStoredAsTyped) {
    // Values with inner quote marks and outer spaces check that binding stores them unchanged. The
    // spaces are not trimmed.
    EXPECT_TRUE(basSqlSetenv::UpdateSetenv(base, u"0"_s, u" user'1 "_s, u"https://enq.example/?a='b'"_s, QString()));
    EXPECT_TRUE(basSqlSetenv::UpdateLastOpenFile(base, u"/home/o'hara/顧客.lmdb"_s));
    db::Recordset rows;
    EXPECT_TRUE(basSqlSetenv::OpenSetenv(base, rows));
    EXPECT_EQ(rows.text(u"USERID"_s), u" user'1 "_s);
    EXPECT_EQ(rows.text(u"ENQ_SITE"_s), u"https://enq.example/?a='b'"_s);
    // RETURN_URL was given a null QString and reads back empty.
    EXPECT_EQ(rows.text(u"RETURN_URL"_s), QString());
    EXPECT_EQ(rows.text(u"LAST_OPENFILE"_s), u"/home/o'hara/顧客.lmdb"_s);
    // On a file without the table the three report false instead of failing.
    EXPECT_FALSE(basSqlSetenv::OpenSetenv(c, rows));
    EXPECT_FALSE(basSqlSetenv::UpdateLastOpenFile(c, u"x"_s));
    EXPECT_FALSE(basSqlSetenv::UpdateSetenv(c, u"a"_s, u"b"_s, u"c"_s, u"d"_s));
}

TEST(basCommon, BoolTextAndInputMethod) {
    EXPECT_EQ(basCommon::BoolText(true), u"true"_s);
    EXPECT_EQ(basCommon::BoolText(false), u"false"_s);
    QWidget w;
    // A new widget starts with the input method closed. Any nonzero value opens it, and 0 closes
    // it.
    EXPECT_FALSE(basCommon::GetImeOpen(&w));
    basCommon::SetImeOpen(&w, 7);
    EXPECT_TRUE(basCommon::GetImeOpen(&w));
    basCommon::SetImeOpen(&w, 0);
    EXPECT_FALSE(basCommon::GetImeOpen(&w));
    // Both functions accept a null widget. Setting does nothing, and reading gives false.
    basCommon::SetImeOpen(nullptr, 1);  // no window: nothing happens
    EXPECT_FALSE(basCommon::GetImeOpen(nullptr));
}

}  // namespace

namespace {

// The mail run's ports: the stored one, else the protocol's own; a stored text that is no port is none.
TEST_F(AccessorsTest, AccountPorts) {
    // 587 and 995 are used as stored. Null, empty and blank values fall back to 25 and 110. The
    // values 0, 65536 and 99999999 give no port, so only 1 to 65535 is accepted, as the 65535 and
    // 1 case confirms. Full-width digits are not read as a number.
    const struct {
        QVariant smtp, pop;
        std::optional<int> smtpPort, popPort;
    } cases[] = {
        {u"587"_s, u"995"_s, 587, 995},
        {QVariant(), QVariant(), 25, 110},
        {u""_s, u" "_s, 25, 110},
        {u"0"_s, u"65536"_s, std::nullopt, std::nullopt},
        {u"65535"_s, u"1"_s, 65535, 1},
        {u"２５"_s, u"99999999"_s, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        // The table is emptied each round, so MAX(ACCOUNT_NO) finds the row just added.
        base.execute(u"DELETE FROM ACCOUNT"_s);
        base.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME, SMTP_PORT, POP_PORT) VALUES (0, 'A', 'a', ?, ?)"_s,
                     {k.smtp, k.pop});
        db::Recordset rows;
        // ASSERT ends the test here if the account cannot be opened, since the port checks would
        // read a row that is not there.
        ASSERT_TRUE(basSqlAccount::OpenAccount(base, rows, base.scalar(u"SELECT MAX(ACCOUNT_NO) FROM ACCOUNT"_s).toInt()));
        EXPECT_EQ(basSqlAccount::SmtpPort(rows), k.smtpPort) << k.smtp.toString().toStdString();
        EXPECT_EQ(basSqlAccount::PopPort(rows), k.popPort) << k.pop.toString().toStdString();
    }
}

}  // namespace
