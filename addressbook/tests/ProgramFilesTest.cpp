/*
 * Runs programfiles::prepare against a private home folder set through an environment variable and
 * checks what it lays down. This includes owner-only permissions, the work subfolders, a base
 * database with its settings row and field templates, and a card-layout file copied from the
 * resources. Each test calls prepare first, then opens the base database through
 * basCommon::MakeConnectString on baseDatabasePath. A second call must leave an existing base
 * database and card-layout file untouched. One test also builds a book from every shipped address
 * template with TableBuilder, to show that the templates and the field-id rule agree.
 */
#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/Schema.h"
#include "addressbook/TableBuilder.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ProgramFilesTest : public ::testing::Test {
protected:
    // Points the home at a subfolder that does not yet exist inside the temporary directory, so
    // prepare has to create it; TearDown unsets the variable so no later test inherits it.
    void SetUp() override { qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit()); }
    void TearDown() override { qunsetenv("LUMARO_HOME"); }
    QTemporaryDir home;
};

TEST_F(ProgramFilesTest, AFreshFolderGetsItsWorkFoldersAndBaseDatabase) {
    const QString folder = programfiles::prepare();
    EXPECT_EQ(folder, home.filePath(u"lumaro"_s));
    // 0x0077 covers the group and other read, write and execute bits of QFileDevice::Permissions,
    // so any permission granted beyond the owner fails this check.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);  // nobody else may look in
    for (const QString& sub : {u"work/html"_s, u"worddata"_s, u"htmldata"_s, u"data"_s, u"tmp_file"_s})
        EXPECT_TRUE(QDir(folder + u'/' + sub).exists()) << sub.toStdString();

    db::Connection base(basCommon::MakeConnectString(programfiles::baseDatabasePath()));
    // The settings row with key '00000000' must exist, with no file recorded as last opened.
    db::Recordset env = base.query(u"SELECT * FROM SETENV WHERE ENV_CODE = '00000000'"_s);
    ASSERT_FALSE(env.eof());
    EXPECT_EQ(env.text(u"LAST_OPENFILE"_s), QString());
    // A fresh base holds exactly one SYSTEM_PATH row and no ACCOUNT rows.
    EXPECT_EQ(base.scalar(u"SELECT COUNT(*) FROM SYSTEM_PATH"_s).toInt(), 1);
    EXPECT_EQ(base.scalar(u"SELECT COUNT(*) FROM ACCOUNT"_s).toInt(), 0);
    // Each listed address field must appear exactly once among the templates of kind 'A'.
    for (const QString& id : {u"NAME"_s, u"NAME1"_s, u"NAME2"_s, u"MAIL1"_s, u"MAIL2"_s, u"MAIL3"_s, u"FAX1"_s,
                              u"FAX2"_s, u"FAX3"_s, u"PCMAIL"_s, u"OFFICE"_s, u"BUSHO"_s, u"YAKUSHOKU"_s, u"PHONE"_s})
        EXPECT_EQ(base.scalar(u"SELECT COUNT(*) FROM TEMP_FIELD WHERE KIND = 'A' AND FIELD_ID = ?"_s, {id}).toInt(), 1)
            << id.toStdString();
    // A new template gets the next number from the database itself.
    base.execute(u"INSERT INTO TEMP_FIELD (P_FIELD_NO, KIND, FIELD_NAME) VALUES (0, 'F', '新規')"_s);
    // The insert gives no FIELD_NO, so the number comes from the database; the test expects the
    // highest number afterwards to be above 30.
    EXPECT_GT(base.scalar(u"select max(FIELD_NO) from TEMP_FIELD"_s).toInt(), 30);
}

TEST_F(ProgramFilesTest, EveryShippedTemplateBuildsIntoABook) {
    programfiles::prepare();
    db::Connection base(basCommon::MakeConnectString(programfiles::baseDatabasePath()));
    QList<FieldGridRow> rows;
    // Templates are read in parent order and then sort order, the order in which the rows are
    // handed to MakeTables.
    for (db::Recordset t = base.query(u"SELECT * FROM TEMP_FIELD WHERE KIND = 'A' ORDER BY P_FIELD_NO, SORTBY"_s);
         !t.eof(); t.moveNext()) {
        EXPECT_TRUE(schema::isAcceptableFieldId(t.text(u"FIELD_ID"_s))) << t.text(u"FIELD_ID"_s).toStdString();
        // Turns the stored codes back into the labels the grid shows. Any ATTR other than T, N, D
        // or B becomes the memo label, and any IME other than '1' becomes OFF. The last three grid
        // cells stay empty.
        rows << FieldGridRow{t.text(u"FIELD_ID"_s), t.text(u"FIELD_NAME"_s), t.text(u"ATTR"_s) == u"T"_s ? u"文字"_s
                             : t.text(u"ATTR"_s) == u"N"_s ? u"数字"_s : t.text(u"ATTR"_s) == u"D"_s ? u"日付"_s
                             : t.text(u"ATTR"_s) == u"B"_s ? u"YESNO"_s : u"メモ"_s,
                             t.text(u"FIELD_SIZE"_s), t.text(u"IME"_s) == u"1"_s ? u"ON"_s : u"OFF"_s, {}, {}, {}};
    }
    TableBuilder b;
    QString message;
    // Keeps only the last message shown; if it is still empty after MakeTables, no error was
    // reported.
    b.showMessage = [&](const QString& m) { message = m; };
    const QString book = home.filePath(u"all.lmdb"_s);
    // CreateDB makes the file and MakeTables then adds the tables for the rows; they are called in
    // that order on the same path.
    b.CreateDB(book);
    b.MakeTables(book, rows);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_TRUE(b.TablesBuilt);
}

TEST_F(ProgramFilesTest, AnExistingBaseDatabaseIsKept) {
    programfiles::prepare();
    {
        db::Connection base(basCommon::MakeConnectString(programfiles::baseDatabasePath()));
        // Writes a value that prepare would not write. The inner scope closes this connection
        // before prepare runs again.
        base.execute(u"UPDATE SETENV SET USERID = 'kept' WHERE ENV_CODE = '00000000'"_s);
    }
    // The second prepare must find the base database and keep it, so the marked value survives.
    programfiles::prepare();
    db::Connection base(basCommon::MakeConnectString(programfiles::baseDatabasePath()));
    EXPECT_EQ(base.scalar(u"SELECT USERID FROM SETENV"_s).toString(), u"kept"_s);
}

TEST_F(ProgramFilesTest, TheCardLayoutsAreInstalledOnceAndThenTheUsers) {
    const QString folder = programfiles::prepare();
    const QString rules = programfiles::cardRulePath();
    // The card-layout file sits directly in the folder that prepare returns.
    EXPECT_EQ(rules, folder + u"/CardRule.ini"_s);
    QFile installed(rules);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    QFile shipped(u":/cardrule/CardRule.ini"_s);
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), shipped.readAll());  // the bytes as shipped: Shift-JIS
    EXPECT_EQ(QFileInfo(rules).permissions() & 0x0077, 0);  // the user's to edit, nobody else's
    // Besides being closed to others, the file must stay writable by its owner.
    EXPECT_TRUE(QFileInfo(rules).permissions() & QFileDevice::WriteOwner);
    installed.close();

    // The user replaces the file's content; the next prepare must keep it and must not leave a
    // '.new' copy beside it.
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    installed.write("[mine]\r\n");
    installed.close();
    programfiles::prepare();
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), QByteArray("[mine]\r\n"));
    EXPECT_FALSE(QFileInfo::exists(rules + u".new"_s));
}

}  // namespace
