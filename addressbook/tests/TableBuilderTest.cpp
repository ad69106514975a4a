/*
 * Tests for TableBuilder, which turns a list of FieldGridRow entries into a book's FIELD rows and
 * ADDRESS columns. CreateDB makes the file, and MakeTables then builds or extends the tables in
 * it. MakeTables reports problems through the showMessage callback, which the fixture collects,
 * and sets the TablesBuilt, BuildFailed and CurrentFieldId members. snapshot() prints every table,
 * column and value, so a failed build can be checked for changing nothing. The tests cover a fresh
 * build, extending a book that holds data, refused rows, a table that cannot be made, and a file
 * that cannot be opened.
 */
#include "addressbook/TableBuilder.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_books::textField;
using testing_books::typedField;

namespace {

class TableBuilderTest : public ::testing::Test {
protected:
    // The password feeds connectionString(). Messages are captured instead of being shown to a
    // user.
    TableBuilderTest() {
        builder.DbPassword = u"pw"_s;
        builder.showMessage = [this](const QString& m) { messages << m; };
    }
    QString newBook() {
        const QString path = dir.filePath(u"new.lmdb"_s);
        builder.CreateDB(path);
        return path;
    }
    // Everything a file holds, to show that a failed build changed nothing.
    QString snapshot(const QString& path) {
        // Tables, their columns and then their rows, one per line. A file with no tables gives an
        // empty string.
        db::Connection c(builder.connectionString(path));
        QStringList out;
        for (const QString& t : db::catalog::tables(c)) {
            QStringList cols;
            for (const auto& col : db::catalog::columns(c, t)) cols << col.name;
            out << t + u':' + cols.join(u',');
            for (db::Recordset rs = c.query(u"SELECT * FROM "_s + t); !rs.eof(); rs.moveNext()) {
                QStringList vals;
                for (int i = 0; i < rs.fieldCount(); ++i) vals << db::valueText(rs.value(i));
                out << vals.join(u'|');
            }
        }
        return out.join(u'\n');
    }
    QTemporaryDir dir;
    TableBuilder builder;
    QStringList messages;
};

// Apart from the helpers, a row has eight members: id, name, type word, size, an ON/OFF flag and
// two more texts. The expected FIELD rows show ON/OFF as 1/0, the two texts for MAIL1 as 1 and 2,
// and the type words as T, N, D, B and M. DISP_SEQNO runs 1 to 7 in list order.
TEST_F(TableBuilderTest, WritesAFieldRowAndAColumnForEveryType) {
    const QString path = newBook();
    QList<FieldGridRow> rows{
        textField(u"NAME1"_s, u"O'Brien's 名前"_s, 40),
        {u"MAIL1"_s, u"メール"_s, u"文字"_s, u"100"_s, u"OFF"_s, u"PCメール"_s, u"私用FAX"_s, {}},
        {u"FREE"_s, u"自由"_s, u"文字"_s, QString(), u"ON"_s, {}, {}, {}},
        typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
        typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s),
        typedField(u"DM"_s, u"DM"_s, u"YESNO"_s),
        typedField(u"NOTE"_s, u"備考"_s, u"メモ"_s),
    };
    builder.MakeTables(path, rows);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(builder.TablesBuilt);
    EXPECT_FALSE(builder.BuildFailed);

    db::Connection c(builder.connectionString(path));
    // The apostrophes in the name are stored as typed. FREE gives no size, so its FIELD size stays
    // empty.
    const QString expected[] = {
        u"NAME1|O'Brien's 名前|T|40|1|0|0|1||"_s, u"MAIL1|メール|T|100|0|1|2|2||"_s, u"FREE|自由|T||1|0|0|3||"_s,
        u"AGE|年齢|N||0|0|0|4||"_s,               u"BIRTH|誕生日|D||0|0|0|5||"_s,    u"DM|DM|B||0|0|0|6||"_s,
        u"NOTE|備考|M||0|0|0|7||"_s,
    };
    qsizetype i = 0;
    for (db::Recordset rs = c.query(u"SELECT * FROM FIELD ORDER BY DISP_SEQNO"_s); !rs.eof(); rs.moveNext(), ++i) {
        QStringList vals;
        for (int k = 0; k < rs.fieldCount(); ++k) vals << db::valueText(rs.value(k));
        // Stops before reading past the expected table if FIELD holds extra rows.
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(vals.join(u'|'), expected[i]);
    }
    EXPECT_EQ(i, std::size(expected));

    QStringList columns;
    for (const auto& col : db::catalog::columns(c, u"ADDRESS"_s)) {
        QString type = db::jetTypeWord(col.type);
        // Only text columns show a size. FREE has none given and gets TEXT(255), and the numeric
        // type becomes DOUBLE.
        if (col.type == db::JetType::Text) type += u"(%1)"_s.arg(col.size);
        columns << col.name + u' ' + type + (col.notNull ? u" NN"_s : QString());
    }
    // ADDRESS_NO comes first, as LONG NOT NULL. The other columns follow in the order of the rows.
    EXPECT_EQ(columns, (QStringList{u"ADDRESS_NO LONG NN"_s, u"NAME1 TEXT(40)"_s, u"MAIL1 TEXT(100)"_s,
                                    u"FREE TEXT(255)"_s, u"AGE DOUBLE"_s, u"BIRTH DATE"_s, u"DM YESNO"_s,
                                    u"NOTE MEMO"_s}));
}

TEST_F(TableBuilderTest, ExtendsAnExistingBookKeepingItsData) {
    const QString path = newBook();
    builder.MakeTables(path, {textField(u"NAME1"_s, u"姓"_s, 20), textField(u"NAME2"_s, u"名"_s, 20)});
    {
        db::Connection c(builder.connectionString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2) VALUES (1, '山田', '太郎')"_s);
    }
    // The wizard reopened on the file: loaded rows marked, a new one put first.
    FieldGridRow name1 = textField(u"NAME1"_s, u"姓"_s, 20), name2 = textField(u"NAME2"_s, u"名"_s, 20);
    // The mark tells MakeTables these fields already exist. DM is new and is listed first, and the
    // resulting DISP_SEQNO order follows the list, loaded rows included.
    name1.loadedMark = name2.loadedMark = u"1"_s;
    builder.MakeTables(path, {typedField(u"DM"_s, u"DM"_s, u"YESNO"_s), name2, name1});
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    db::Connection c(builder.connectionString(path));
    // Building a second time adds no second INFO or SEQNO row.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM INFO"_s).toInt(), 1);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SEQNO"_s).toInt(), 1);
    QStringList order;
    for (db::Recordset rs = c.query(u"SELECT FIELD_ID FROM FIELD ORDER BY DISP_SEQNO"_s); !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order, (QStringList{u"DM"_s, u"NAME2"_s, u"NAME1"_s}));
    // The row written before the extension keeps its values, and the new DM column is NULL for it.
    EXPECT_EQ(c.scalar(u"SELECT NAME1 || NAME2 FROM ADDRESS WHERE DM IS NULL"_s).toString(), u"山田太郎"_s);
}

// Reserved ids, a quote, an equals sign, a duplicate id, a 101-character name, size 300 and an
// unknown type word all give the same message. The message names row 2, counted from 1, and the
// row's id, even when the name is the cause.
TEST_F(TableBuilderTest, RefusedRowsNameTheRowAndLeaveNothingBehind) {
    const struct {
        FieldGridRow bad;
        QString message;
    } cases[] = {
        {textField(u"ADDRESS_NO"_s, u"番号"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=ADDRESS_NO"_s},
        {textField(u"DATE"_s, u"日付"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=DATE"_s},
        {textField(u"MARK"_s, u"印"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=MARK"_s},
        {textField(u"A'B"_s, u"引用"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=A'B"_s},
        {textField(u"A=A"_s, u"式"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=A=A"_s},
        {textField(u"NAME1"_s, u"二重"_s, 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=NAME1"_s},
        {textField(u"LONGNAME"_s, QString(101, u'x'), 10), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=LONGNAME"_s},
        {textField(u"SIZE"_s, u"大きさ"_s, 300), u"項目ＩＤが誤っています。行= 2　項目ＩＤ=SIZE"_s},
        {{u"KIND"_s, u"種類"_s, u"?"_s, QString(), u"ON"_s, {}, {}, {}}, u"項目ＩＤが誤っています。行= 2　項目ＩＤ=KIND"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad.fieldId.toStdString());
        QFile::remove(dir.filePath(u"new.lmdb"_s));
        // A failed build leaves its flags set, so every case starts from a new file and a new
        // builder.
        builder = TableBuilder();
        builder.DbPassword = u"pw"_s;
        builder.showMessage = [this](const QString& m) { messages << m; };
        messages.clear();
        const QString path = newBook();
        builder.MakeTables(path, {textField(u"NAME1"_s, u"姓"_s, 20), c.bad});
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(builder.BuildFailed);
        EXPECT_FALSE(builder.TablesBuilt);
        // Nothing is left from the failed build, not even the tables it had already made.
        EXPECT_EQ(snapshot(path), QString());  // not one table remains
    }
}

TEST_F(TableBuilderTest, AFailedExtensionKeepsTheExistingFieldsAndRows) {
    const QString path = newBook();
    builder.MakeTables(path, testing_books::sampleFields());
    {
        db::Connection c(builder.connectionString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (1, '山田')"_s);
    }
    const QString before = snapshot(path);
    QList<FieldGridRow> rows = testing_books::sampleFields();
    for (FieldGridRow& r : rows) r.loadedMark = u"1"_s;
    rows << textField(u"ZIP"_s, u"郵便番号"_s, 8) << textField(u"NAME1"_s, u"また姓"_s, 20);  // duplicates a loaded field
    builder.MakeTables(path, rows);
    // Row 9 is the duplicate: the seven sample rows, then ZIP as row 8 and the repeated NAME1 as
    // row 9.
    EXPECT_EQ(messages, QStringList{u"項目ＩＤが誤っています。行= 9　項目ＩＤ=NAME1"_s});
    EXPECT_TRUE(builder.BuildFailed);
    // TablesBuilt is still true from the first, successful build.
    EXPECT_TRUE(builder.TablesBuilt);
    EXPECT_EQ(snapshot(path), before);
}

TEST_F(TableBuilderTest, AFailureWhileCreatingTablesLeavesNoTable) {
    const QString path = newBook();
    {
        db::Connection c(builder.connectionString(path));
        // The existing ATTACH table makes creating that table fail. Afterwards only ATTACH is
        // left, so the tables this build made are removed and the existing one is kept.
        c.execute(u"CREATE TABLE ATTACH (X LONG)"_s);  // the last table cannot be made
    }
    builder.MakeTables(path, {textField(u"NAME1"_s, u"姓"_s, 20)});
    EXPECT_EQ(messages, QStringList{u"データ作成エラーが発生しました。異常によって終了しました。"_s});
    EXPECT_TRUE(builder.BuildFailed);
    db::Connection c(builder.connectionString(path));
    EXPECT_EQ(db::catalog::tables(c), QStringList{u"ATTACH"_s});
}

TEST_F(TableBuilderTest, AFileThatCannotBeOpenedFailsTwice) {
    const QString path = dir.filePath(u"no-such-folder/new.lmdb"_s);
    // CreateDB does not throw when it cannot make the file. The failure shows up only when
    // MakeTables tries to open it.
    builder.CreateDB(path);  // fails quietly
    EXPECT_THROW(builder.MakeTables(path, {textField(u"NAME1"_s, u"姓"_s, 20)}), db::Error);
    // The message is shown before the db::Error reaches the caller.
    EXPECT_EQ(messages, QStringList{u"データ作成エラーが発生しました。異常によって終了しました。"_s});
    EXPECT_FALSE(builder.BuildFailed);  // the clean-up failed too, and the caller says so
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TableBuilderTest, ARepeatedBuildAfterAFailureSucceeds) {
    const QString path = newBook();
    builder.MakeTables(path, {textField(u"DATE"_s, u"日付"_s, 10)});
    ASSERT_TRUE(builder.BuildFailed);
    // The test clears BuildFailed itself before retrying, so the check that follows sees only the
    // second build.
    builder.BuildFailed = false;
    builder.MakeTables(path, {textField(u"DAY1"_s, u"日付"_s, 10)});
    EXPECT_FALSE(builder.BuildFailed);
    EXPECT_TRUE(builder.TablesBuilt);
    // After this one-row build, CurrentFieldId holds that row's id.
    EXPECT_EQ(builder.CurrentFieldId, u"DAY1"_s);
}

}  // namespace
