/*
 * Drives the database-creation wizard through run(), which opens the window on a book path and
 * plays a script against its grid and buttons, and then reads the book it left through its FIELD,
 * ADDRESS, ADDRESS_INFO and INFO tables. The cases cover a new book from templates and typed rows,
 * new fields added to an existing book that keeps its rows, OK's refusals in order, ids the build
 * refuses, paths that cannot be made or loaded, and closing without OK. The message list is
 * cleared before each OK so that its texts are only those of that click.
 */
#include "addressbook/Schema.h"
#include "lm_dbbuild/tests/WizardFixture.h"
#include "platform/db/Catalog.h"
#include "platform/forms/testing/Typing.h"

#include <sqlite3.h>

#include <QImage>

namespace {

// Column names of the table as the catalog lists them, read over a connection of its own, so the
// order the build gave ADDRESS's columns can be compared.
QStringList columns(const QString& conn, const QString& table) {
    db::Connection c(conn);
    QStringList out;
    for (const db::JetColumn& col : db::catalog::columns(c, table)) out << col.name;
    return out;
}

TEST_F(WizardTest, ANewBookFromTemplatesAndTypedFields) {
    run(newBook, [&] {
        EXPECT_TRUE(QFile::exists(newBook));  // made empty at opening
        EXPECT_FALSE(w.TablesBuilt);
        EXPECT_EQ(w.windowTitle(), u"データベース作成ウイザード"_s);
        EXPECT_EQ(movesEnabled(), u"0000"_s);
        EXPECT_EQ(fieldGrid->rows(), 0);

        // Three templates picked out of their own order; the rows below show they are laid out in
        // the templates' order.
        pick({u"10"_s, u"12"_s, u"11"_s});
        EXPECT_TRUE(useTemplatesButton->isEnabled());
        useTemplatesButton->click();
        // In the templates' order, not the order picked; all three stay selected.
        EXPECT_EQ(rows(), u"1|NAME2|名|文字|20|ON||\n2|NAME1|姓|文字|20|ON|1|\n3|MAIL1|メール|文字|100|OFF|1|"_s);
        EXPECT_EQ(fieldGrid->selectedRows(), (QList<int>{0, 1, 2}));
        EXPECT_TRUE(removeRowsButton->isEnabled());

        // Selecting the third row makes Add insert right after it, at index 3, and makes the new
        // row current.
        clickRow(fieldGrid, 2);
        addFieldButton->click();
        EXPECT_EQ(fieldGrid->row(), 3);
        // The quote is typed in but the book ends up with TEL1, so it never reaches the stored id.
        EXPECT_TRUE(edit(3, 1, u"TEL'1"_s));
        EXPECT_TRUE(edit(3, 2, u"電話"_s));
        EXPECT_TRUE(edit(3, 4, u"15"_s));
        addFieldButton->click();
        EXPECT_TRUE(edit(4, 1, u"AGE"_s));
        EXPECT_TRUE(edit(4, 2, u"年齢"_s));
        // A number field needs no size: its entry below is AGE:年齢:N::1:5, with the size left
        // empty.
        EXPECT_TRUE(edit(4, 3, u"数字"_s));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();

        okButton->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();  // MAIL1 is there
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    ASSERT_TRUE(QFile::exists(newBook));
    const QString conn = bookConn(newBook);
    // Each entry reads id:name:type:size:flag:sequence; the sequence runs 1 to 5 in grid order, so
    // the templates' order and the inserted TEL1 row both carry into the book.
    EXPECT_EQ(fields(conn),
              u"NAME2:名:T:20:1:1 NAME1:姓:T:20:1:2 MAIL1:メール:T:100:0:3 TEL1:電話:T:15:1:4 AGE:年齢:N::1:5"_s);
    // ADDRESS_NO comes first, then one column per field in the same order as the sequence.
    EXPECT_EQ(columns(conn, u"ADDRESS"_s),
              (QStringList{u"ADDRESS_NO"_s, u"NAME2"_s, u"NAME1"_s, u"MAIL1"_s, u"TEL1"_s, u"AGE"_s}));
    // Exactly one INFO row under LUMARO, which marks the file as a book.
    EXPECT_EQ(db::Connection(conn).scalar(u"SELECT COUNT(*) FROM INFO WHERE DB_CODE='LUMARO'"_s).toInt(), 1);
}

TEST_F(WizardTest, AFieldNameTakesWhatTheBooksColumnHolds) {
    // The FIELD table's sizes decide what the grid takes: 100 characters for a name, while a
    // non-text column reports 0.
    EXPECT_EQ(schema::textSize(u"FIELD"_s, u"FIELD_NAME"_s), 100);
    EXPECT_EQ(schema::textSize(u"FIELD"_s, u"ATTR"_s), 1);
    EXPECT_EQ(schema::textSize(u"FIELD"_s, u"FIELD_SIZE"_s), 0);  // no text
    // 60 + 50 = 110 characters, so the first 100 are the 60 ideographs and the first 40 of the
    // x's.
    const QString typed = QString(60, u'項') + QString(50, u'x');  // 110 characters
    run(newBook, [&] {
        addFieldButton->click();
        EXPECT_TRUE(edit(0, 1, u"MAIL1"_s));  // a mail field: OK asks nothing more
        QWidget* editor = openEditor(0, 2);
        ASSERT_NE(editor, nullptr);
        formstesting::typeText(editor, typed);
        // Return ends the edit, so the grid cell holds the typed text before it is read back.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The grid keeps 100 of the 110 characters, and the book stores those same 100.
        EXPECT_EQ(fieldGrid->textMatrix(0, 2), typed.left(100));
        EXPECT_TRUE(edit(0, 3, u"メモ"_s));
        okButton->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
    });
    EXPECT_EQ(db::Connection(bookConn(newBook)).scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID='MAIL1'"_s).toString(),
              typed.left(100));
}

TEST_F(WizardTest, AnExistingBookGetsNewFieldsAndKeepsItsDataAndOrder) {
    const QString conn = testing_books::makeBook(dir, u"old.lmdb"_s);
    const QString path = dir.filePath(u"old.lmdb"_s);
    {
        db::Connection c(conn);
        // The user's column order, which is not the order the fields were made in.
        const QStringList order{u"NOTE"_s, u"NAME2"_s, u"NAME1"_s, u"MAIL1"_s, u"AGE"_s, u"BIRTH"_s, u"DM"_s};
        // DISP_SEQNO gets 1 for NOTE up to 7 for DM, which is the order the grid must show at
        // load.
        for (int i = 0; i < order.size(); ++i)
            c.execute(u"UPDATE FIELD SET DISP_SEQNO=? WHERE FIELD_ID=?"_s, {i + 1, order.at(i)});
        // Hidden state and a column width the wizard never shows; they must still hold after the
        // build.
        c.execute(u"UPDATE FIELD SET HIDDEN=TRUE, COLSIZE=1500 WHERE FIELD_ID='NOTE'"_s);
        // One address row and its info row, to show that adding columns keeps existing data.
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO,NAME1,NAME2,MAIL1,AGE) VALUES (1,'山田','太郎','t@example.jp',42)"_s);
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO,MARK,CREATE_DATE) VALUES (1,TRUE,'2024/01/02')"_s);
    }
    run(path, [&] {
        EXPECT_TRUE(w.TablesBuilt);
        EXPECT_FALSE(w.LoadFailed);
        EXPECT_EQ(rows(), u"1|NOTE|備考|メモ||OFF|1|1\n2|NAME2|名|文字|20|ON|2|1\n3|NAME1|姓|文字|20|ON|3|1\n"
                          u"4|MAIL1|メール|文字|100|ON|4|1\n5|AGE|年齢|数字||OFF|5|1\n6|BIRTH|誕生日|日付||OFF|6|1\n"
                          u"7|DM|DM|YESNO||OFF|7|1"_s);
        // Loaded rows show in their own colour; new ones do not.
        const QImage shown = fieldGrid->viewport()->grab().toImage();
        // The colour is sampled 3 pixels inside the right edge of the first row's name cell, at
        // its vertical centre.
        const QRect loaded = fieldGrid->visualRect(cell(0, 2));
        EXPECT_EQ(shown.pixelColor(loaded.right() - 3, loaded.center().y()), QColor(192, 192, 255));

        // edit() returns false on a loaded row, and the grid keeps its value.
        EXPECT_FALSE(edit(1, 2, u"名前"_s));  // loaded rows never change
        EXPECT_EQ(movesEnabled(), u"0000"_s);  // a loaded row is selected
        pick({u"16"_s, u"14"_s});
        useTemplatesButton->click();  // after all rows, as a loaded row is selected
        // Index 7 is the first template row added after the seven loaded ones; selecting a new row
        // enables all four moves.
        clickRow(fieldGrid, 7);
        EXPECT_EQ(movesEnabled(), u"1111"_s);
        // The new row goes in at index 8, so the second template row shifts to index 9; this gives
        // COMPANY 8, TEL1 9, ORPHAN 10 in the book.
        addFieldButton->click();  // right after the selected new row
        EXPECT_TRUE(edit(8, 1, u"TEL1"_s));
        EXPECT_TRUE(edit(8, 2, u"電話"_s));
        EXPECT_TRUE(edit(8, 4, u"12"_s));
        // Index 9 is a template row just added, so it must not have the loaded-row colour.
        const QRect added = fieldGrid->visualRect(cell(9, 2));
        EXPECT_NE(fieldGrid->viewport()->grab().toImage().pixelColor(added.right() - 3, added.center().y()),
                  QColor(192, 192, 255));
        okButton->click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
        EXPECT_FALSE(w.isVisible());
    });
    // Loaded fields keep their types, sizes, flags and order; only the three new ones are appended
    // after them.
    EXPECT_EQ(fields(conn), u"NOTE:備考:M::0:1 NAME2:名:T:20:1:2 NAME1:姓:T:20:1:3 MAIL1:メール:T:100:1:4 "
                            u"AGE:年齢:N::0:5 BIRTH:誕生日:D::0:6 DM:DM:B::0:7 COMPANY:会社名:T:60:1:8 "
                            u"TEL1:電話:T:12:1:9 ORPHAN:迷子:T:10:1:10"_s);
    db::Connection c(conn);
    db::Recordset a = c.query(u"SELECT * FROM ADDRESS WHERE ADDRESS_NO=1"_s);
    ASSERT_FALSE(a.eof());
    // The old row's values are unchanged and the new COMPANY column is empty, so the joined text
    // ends right after the slash.
    EXPECT_EQ(a.text(u"NAME1"_s) + a.text(u"NAME2"_s) + a.text(u"MAIL1"_s) + a.text(u"AGE"_s) + u'/' +
                  a.text(u"COMPANY"_s),
              u"山田太郎t@example.jp42/"_s);
    a.close();
    EXPECT_EQ(c.scalar(u"SELECT COLSIZE FROM FIELD WHERE FIELD_ID='NOTE' AND HIDDEN=TRUE"_s).toInt(), 1500);
    // The build does not add a second INFO row to a book that already has one.
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM INFO"_s).toInt(), 1);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM ADDRESS_INFO WHERE MARK=TRUE"_s).toInt(), 1);
}

TEST_F(WizardTest, OkRefusesWithTheFirstFault) {
    run(newBook, [&] {
        // With no rows at all, OK shows a single exclamation message and builds nothing.
        okButton->click();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().at(0).text, u"データベースを作成するには、項目を入力してください。"_s);
        EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::Exclamation);

        addFieldButton->click();
        messages.clear();
        okButton->click();
        // A blank row fails first on its id and name, before its size is checked.
        EXPECT_EQ(messages.texts(), QStringList{u"1行目の 項目IDと項目名を入力してください。"_s});
        EXPECT_TRUE(edit(0, 1, u"CODE"_s));
        EXPECT_TRUE(edit(0, 2, u"コード"_s));
        messages.clear();
        okButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"1行目のデータサイズは必須です｡"_s});
        EXPECT_TRUE(edit(0, 4, u"10"_s));

        // No MAIL1 to MAIL3: the question; Cancel builds nothing.
        messages.clear();
        // The next question is answered Cancel, which must leave the window up and the book
        // without tables.
        messages.answer(forms::Answer::Cancel);
        okButton->click();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown().at(0).text,
                  u"メール項目が存在しないため、メールを送信することが出来ません。よろしいですか。"_s);
        EXPECT_EQ(messages.shown().at(0).buttons, forms::Buttons::OkCancel);
        EXPECT_TRUE(w.isVisible());
        // The catalog of the book file is still empty, so nothing was built before the question.
        EXPECT_TRUE(db::catalog::tables(*std::make_unique<db::Connection>(bookConn(newBook))).isEmpty());

        messages.clear();
        okButton->click();  // OK to the question this time
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(fields(bookConn(newBook)), u"CODE:コード:T:10:1:1"_s);
}

TEST_F(WizardTest, IdsThatCannotBeAColumnAreRefusedByTheBuild) {
    // Each id passes the grid edit unchanged but cannot be a column: a keyword, a type name in
    // lower case, names the build's own tables use, a leading digit, a leading underscore, and 33
    // characters.
    const QString ids[] = {u"SELECT"_s, u"date"_s, u"MARK"_s, u"Create_Date"_s, u"ADDRESS_NO"_s, u"1ABC"_s,
                           u"_X"_s, QString(33, u'A')};
    run(newBook, [&] {
        addFieldButton->click();
        EXPECT_TRUE(edit(0, 2, u"名前"_s));
        EXPECT_TRUE(edit(0, 4, u"10"_s));
        for (const QString& id : ids) {
            SCOPED_TRACE(id.toStdString());
            ASSERT_TRUE(edit(0, 1, id));
            ASSERT_EQ(fieldGrid->textMatrix(0, 1), id);  // nothing for the edit check to take out
            messages.clear();
            okButton->click();
            // No mail field, so the question comes first; once it is answered, the build refuses
            // the id and names row 1 and the id in its message.
            EXPECT_EQ(messages.texts(), (QStringList{u"メール項目が存在しないため、メールを送信することが出来ません。よろしいですか。"_s,
                                                     u"項目ＩＤが誤っています。行= 1　項目ＩＤ="_s + id}));
            EXPECT_TRUE(w.BuildFailed);
            EXPECT_TRUE(w.isVisible());
        }
        // Eight refused builds left no table behind.
        EXPECT_TRUE(db::catalog::tables(*std::make_unique<db::Connection>(bookConn(newBook))).isEmpty());
        // An underscore inside the id is accepted, and the build completes.
        ASSERT_TRUE(edit(0, 1, u"NAME_1"_s));
        okButton->click();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(fields(bookConn(newBook)), u"NAME_1:名前:T:10:1:1"_s);
}

TEST_F(WizardTest, AFileThatCannotBeMadeFailsAtOk) {
    // The folders do not exist, so no book file can be created at this path.
    const QString nowhere = dir.filePath(u"missing/folder/x.lmdb"_s);
    run(nowhere, [&] {
        EXPECT_FALSE(w.LoadFailed);  // making the file fails silently
        w.CurrentFieldId.clear();
        addFieldButton->click();
        EXPECT_TRUE(edit(0, 1, u"MAIL1"_s));
        EXPECT_TRUE(edit(0, 2, u"メール"_s));
        EXPECT_TRUE(edit(0, 4, u"100"_s));
        okButton->click();
        // The build's own message, then the one of OK as its clean-up fails too.
        EXPECT_EQ(messages.texts(), (QStringList{u"データ作成エラーが発生しました。異常によって終了しました。"_s,
                                                 u"データ作成エラーが発生しました。"_s}));
        EXPECT_FALSE(w.BuildFailed);
        // The window stays open so that the user can try again.
        EXPECT_TRUE(w.isVisible());
    });
    // The failure leaves no file behind.
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(WizardTest, ClosingWithoutOk) {
    const QString existing = dir.filePath(u"old.lmdb"_s);
    testing_books::makeBook(dir, u"old.lmdb"_s);
    const QByteArray before = bytes(existing);
    auto cancel = [&] { cancelButton->click(); };
    // DATE is one of the ids the build refuses, so this closes after a failed build.
    auto failThenCancel = [&] {
        addFieldButton->click();
        // row() is the row Add has just made current.
        edit(fieldGrid->row(), 1, u"DATE"_s);
        edit(fieldGrid->row(), 2, u"日"_s);
        edit(fieldGrid->row(), 4, u"8"_s);
        okButton->click();
        EXPECT_TRUE(w.BuildFailed);
        cancelButton->click();
    };
    const struct {
        const char* name;
        QString path;
        std::function<void()> script;  // none: the window never shows
        bool kept;
    } cases[] = {
        {"new file, キャンセル", newBook, cancel, false},
        {"new file, failed build", newBook, failThenCancel, false},
        {"new file, not shown", newBook, {}, false},
        {"existing file, キャンセル", existing, cancel, true},
        {"existing file, failed build", existing, failThenCancel, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.script)
            run(c.path, c.script);
        else
            makeDB().CreateDatabase(c.path, u"pw"_s, base);
        // A new file is removed however the wizard ends without OK; an existing book stays.
        EXPECT_EQ(QFile::exists(c.path), c.kept);
        // No SQLite write-ahead log or shared-memory file is left next to the book.
        EXPECT_FALSE(QFile::exists(c.path + u"-wal"_s));
        EXPECT_FALSE(QFile::exists(c.path + u"-shm"_s));
    }
    // The existing book is byte for byte what it was before any of the three runs on it.
    EXPECT_EQ(bytes(existing), before);
}

TEST_F(WizardTest, AltOAndAltCPressOkAndCancelFromAnOpenEdit) {
    const struct {
        const char* name;
        Qt::Key key;
        bool built;
    } cases[] = {{"Alt+O", Qt::Key_O, true}, {"Alt+C", Qt::Key_C, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file, since Alt+C must leave none.
        QFile::remove(newBook);
        run(newBook, [&] {
            addFieldButton->click();
            edit(0, 1, u"TEL"_s);
            edit(0, 2, u"電話"_s);
            QWidget* editor = openEditor(0, 4);
            ASSERT_NE(editor, nullptr);
            // The size is set in the open editor without ending the edit; the key must commit it
            // first, as the size 12 in the built book shows for Alt+O.
            qobject_cast<QLineEdit*>(editor)->setText(u"12"_s);
            QTest::keyClick(editor, c.key, Qt::AltModifier);  // the edit still open ends first
            QCoreApplication::processEvents();
            EXPECT_FALSE(w.isVisible());
            EXPECT_EQ(w.result(), c.built ? QDialog::Accepted : QDialog::Rejected);
        });
        EXPECT_EQ(QFile::exists(newBook), c.built);
        if (c.built) {
            EXPECT_EQ(fields(bookConn(newBook)), u"TEL:電話:T:12:1:1"_s);
        }
    }
}

TEST_F(WizardTest, AFileThatCannotBeLoadedIsLeftAsItWas) {
    const QString text = dir.filePath(u"note.lmdb"_s);
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a book");
    f.close();
    const QString other = dir.filePath(u"other.lmdb"_s);
    // A database the catalog can make, with one table, but without a book's tables.
    db::catalog::createDatabase(bookConn(other));
    db::Connection(bookConn(other)).execute(u"CREATE TABLE T (A LONG)"_s);
    const QByteArray otherBefore = bytes(other);
    // Another program's database keeps its own journal mode; an empty placeholder stays empty.
    const QString foreign = dir.filePath(u"foreign.lmdb"_s);
    {
        // Made as another program makes it: one connection, no log.
        sqlite3* raw = nullptr;
        // The handle is closed before rc is checked, so a failed check does not leave it open.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &raw), SQLITE_OK);
        const int rc = sqlite3_exec(raw, "PRAGMA journal_mode=DELETE; CREATE TABLE T (A INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    const QByteArray foreignBefore = bytes(foreign);
    const QString empty = dir.filePath(u"empty.lmdb"_s);
    // A zero-byte file, which must not be filled in as a new book.
    QFile(empty).open(QIODevice::WriteOnly);

    for (const QString& path : {text, other, foreign, empty}) {
        SCOPED_TRACE(path.toStdString());
        messages.clear();
        run(path, [&] {
            EXPECT_TRUE(w.LoadFailed);
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.shown().at(0).text, u"データベースがエラーです"_s);
            EXPECT_EQ(messages.shown().at(0).icon, forms::Icon::Exclamation);
            // The window closes itself only once it is up, which needs the event loop to run.
            QCoreApplication::processEvents();  // the window closes itself once it is up
            EXPECT_FALSE(w.isVisible());
        });
        EXPECT_TRUE(QFile::exists(path));
    }
    // Every file that could not be loaded is left byte for byte as it was.
    EXPECT_EQ(bytes(text), QByteArray("not a book"));
    EXPECT_EQ(bytes(other), otherBefore);
    EXPECT_EQ(bytes(foreign), foreignBefore);
    EXPECT_EQ(bytes(empty), QByteArray());

    // A base database that cannot be read: the same, no file is made, and a book stays, even when the
    // last wizard left TablesBuilt false.
    base = db::makeConnectionString(dir.filePath(u"no-base.mdb"_s), u"pw"_s);
    messages.clear();
    run(newBook, [&] { EXPECT_TRUE(w.LoadFailed); });
    EXPECT_EQ(messages.texts(), QStringList{u"データベースがエラーです"_s});
    // A new path gets no file when the base cannot be read.
    EXPECT_FALSE(QFile::exists(newBook));
    testing_books::makeBook(dir, u"book.lmdb"_s);
    // Forces the flag false before the next run, to show that an existing book is still kept.
    w.TablesBuilt = false;
    run(dir.filePath(u"book.lmdb"_s), [&] { EXPECT_TRUE(w.LoadFailed); });
    EXPECT_TRUE(QFile::exists(dir.filePath(u"book.lmdb"_s)));
}

}  // namespace
