/*
 * Exercises folderClass's folder dialog and its deletes against a fresh book for each test.
 * CreateFolder and UpdateFolder show a modal whose script is registered first, through answer or
 * dialogs.onModal, and they leave FINAL_TITLE and FINAL_NO behind. DeleteFolder and DeleteCond
 * remove rows without any dialog. Results are read back through a second connection, c, and rows()
 * formats them as number<parent:name/comment/select.
 */
#include "lm_condedit/FolderRows.h"
#include "lm_condedit/folderClass.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FolderTest : public ::testing::Test {
protected:
    // Each test makes its own book file in a temporary directory, so FOLDER starts empty and the
    // first folder number drawn is 1.
    void SetUp() override {
        book = testing_books::makeBook(dir, u"f.lmdb"_s, {});
        c = db::Connection(book);
        klass.CONNECT_STRING = book;
    }
    // Fills the dialog and presses OK (or Cancel); says whether the dialog closed.
    void answer(const QString& name, const QString& comment, bool pressOk = true) {
        // Captured by value because the script runs later, inside CreateFolder or UpdateFolder,
        // after answer has returned.
        dialogs.onModal([=](QDialog* d) {
            d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(name);
            d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->setPlainText(comment);
            d->findChild<QPushButton*>(pressOk ? u"okButton"_s : u"cancelButton"_s)->click();
        });
    }
    QString rows() {
        QStringList out;
        // Ordered by number so that the expected strings are stable.
        for (db::Recordset rs = c.query(u"SELECT * FROM FOLDER ORDER BY FOLDER_NO"_s); !rs.eof(); rs.moveNext())
            out << u"%1<%2:%3/%4/%5"_s.arg(rs.text(u"FOLDER_NO"_s), rs.text(u"P_FOLDER_NO"_s), rs.text(u"FOLDER_NAME"_s),
                                           rs.text(u"COMMENT"_s), rs.text(u"SELECT_NO"_s));
        return out.join(u' ');
    }
    QTemporaryDir dir;
    QString book;
    db::Connection c;
    folderClass klass;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
};

TEST_F(FolderTest, CreatingFolders) {
    // Comments are stored unchanged, quotes and newlines included, and an empty comment stays
    // empty.
    answer(u"取引先"_s, QString());
    klass.CreateFolder(0);
    EXPECT_EQ(klass.FINAL_TITLE, u"取引先"_s);
    EXPECT_EQ(klass.FINAL_NO, 1);
    answer(u"O'Brien 社"_s, u"it's\n2 lines"_s);
    klass.CreateFolder(1);
    EXPECT_EQ(klass.FINAL_TITLE, u"O'Brien 社"_s);
    EXPECT_EQ(klass.FINAL_NO, 2);
    EXPECT_EQ(rows(), u"1<0:取引先//0 2<1:O'Brien 社/it's\n2 lines/0"_s);
    // SEQNO.FOLDER holds the last number drawn.
    EXPECT_EQ(c.scalar(u"SELECT FOLDER FROM SEQNO"_s).toInt(), 2);
    EXPECT_EQ(c.transactionLevel(), 0);
}

TEST_F(FolderTest, CancelLeavesNoTitleAndNoRow) {
    answer(u"一"_s, QString());
    klass.CreateFolder(0);
    answer(u"二"_s, QString(), false);
    klass.CreateFolder(1);
    EXPECT_EQ(klass.FINAL_TITLE, QString());
    EXPECT_EQ(klass.FINAL_NO, 1);  // the parent passed in
    EXPECT_EQ(rows(), u"1<0:一//0"_s);
}

TEST_F(FolderTest, NameChecks) {
    const struct {
        QString name;
        QString message;
    } refused[] = {{QString(), u"フォルダ名が必須です。"_s}};
    for (const auto& r : refused) {
        messages.clear();
        bool stillOpen = false;
        dialogs.onModal([&](QDialog* d) {
            d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(r.name);
            d->findChild<QPushButton*>(u"okButton"_s)->click();
            stillOpen = d->isVisible();
        });
        klass.CreateFolder(0);
        // A refused name keeps the dialog open for another try.
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(messages.texts(), QStringList{r.message});
        EXPECT_EQ(klass.FINAL_TITLE, QString());
    }
    EXPECT_EQ(rows(), QString());
    // The box takes what FOLDER_NAME holds, characters counted as the table counts them, on a new folder
    // and on a rename: typing past it keeps 100, and those are stored.
    messages.clear();
    const QString wide = u"\U00020BB7"_s;
    const struct {
        QString typed;
        bool rename;
    } cases[] = {{QString(110, u'長'), false}, {wide.repeated(110), false}, {QString(60, u'x') + wide.repeated(50), true}};
    for (const auto& k : cases) {
        QString shown;
        dialogs.onModal([&](QDialog* d) {
            auto* name = d->findChild<QLineEdit*>(u"nameEdit"_s);
            // Cleared first, because the rename dialog opens holding the stored name.
            name->clear();
            formstesting::typeText(name, k.typed);
            shown = name->text();
            d->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        if (k.rename)
            klass.UpdateFolder(klass.FINAL_NO);
        else
            klass.CreateFolder(0);
        // Each case keeps 100 characters, and the kept text is a prefix of what was typed.
        EXPECT_EQ(forms::characterCount(shown), 100);
        EXPECT_TRUE(k.typed.startsWith(shown));
        EXPECT_EQ(c.scalar(u"SELECT FOLDER_NAME FROM FOLDER WHERE FOLDER_NO=?"_s, {klass.FINAL_NO}).toString(), shown);
    }
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(FolderTest, EnterInTheCommentRunsOk) {
    bool stillOpen = true;
    dialogs.onModal([&](QDialog* d) {
        auto* comment = d->findChild<QPlainTextEdit*>(u"commentEdit"_s);
        QTest::keyClick(comment, Qt::Key_Return);  // empty name first
        EXPECT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"エンター"_s);
        // Return in the comment box runs OK instead of adding a line; the refusal above had left
        // the dialog open for it.
        QTest::keyClick(comment, Qt::Key_Return);
        stillOpen = d->isVisible();
    });
    klass.CreateFolder(0);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(messages.texts(), QStringList{u"フォルダ名が必須です。"_s});
    EXPECT_EQ(klass.FINAL_TITLE, u"エンター"_s);
}

TEST_F(FolderTest, RenamingChangesOnlyThatRow) {
    for (const QString& n : {u"a"_s, u"b"_s}) {
        answer(n, QString());
        klass.CreateFolder(0);
    }
    // Folder 2 is given a comment, to show that the dialog loads it and the rename keeps it.
    c.execute(u"UPDATE FOLDER SET SELECT_NO = 0, COMMENT = 'old' WHERE FOLDER_NO = 2"_s);
    QString shownName, shownComment;
    dialogs.onModal([&](QDialog* d) {
        shownName = d->findChild<QLineEdit*>(u"nameEdit"_s)->text();
        shownComment = d->findChild<QPlainTextEdit*>(u"commentEdit"_s)->toPlainText();
        EXPECT_EQ(d->windowTitle(), u"フォルダの修正"_s);
        d->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"b2"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    klass.UpdateFolder(2);
    EXPECT_EQ(shownName, u"b"_s);
    EXPECT_EQ(shownComment, u"old"_s);
    EXPECT_EQ(klass.FINAL_NO, 2);
    EXPECT_EQ(klass.FINAL_TITLE, u"b2"_s);
    // Folder 1 is unchanged, and folder 2 keeps its parent and its comment.
    EXPECT_EQ(rows(), u"1<0:a//0 2<0:b2/old/0"_s);
}

TEST_F(FolderTest, RenamingAMissingFolderShowsNoDialog) {
    // A missing folder is reported, and no dialog opens.
    klass.UpdateFolder(42);
    EXPECT_EQ(messages.texts(), QStringList{u"このフォルダがありません。"_s});
    EXPECT_EQ(dialogs.modalsShown(), 0);
    EXPECT_EQ(klass.FINAL_TITLE, QString());
}

TEST_F(FolderTest, DeletingAFolderTakesItsSubtreeAndConditions) {
    // 1 > (2, 3 > condition set 4 with three rows), and 5 beside them, with rows of its own.
    const struct {
        int no, parent, select;
    } nodes[] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 3, 7}, {5, 0, 8}};
    for (const auto& n : nodes)
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (?, ?, 'n', ?)"_s,
                  {n.no, n.parent, n.select});
    for (int sno = 1; sno <= 3; ++sno)
        for (int set : {7, 8})
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE) VALUES (?, ?, 'X', 'S')"_s, {set, sno});
    klass.FINAL_TITLE = u"kept"_s;
    // Deleting folder 1 takes folders 2, 3 and 4 below it, along with set 7's rows; folder 5 and
    // set 8 lie outside the subtree.
    klass.DeleteFolder(1);
    EXPECT_EQ(rows(), u"5<0:n//8"_s);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE SELECT_NO = 7"_s).toInt(), 0);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND WHERE SELECT_NO = 8"_s).toInt(), 3);
    EXPECT_EQ(klass.FINAL_TITLE, u"kept"_s);  // deletes leave the properties alone

    // DeleteCond on folder 5 also removes set 8's rows.
    klass.DeleteCond(5);
    EXPECT_EQ(rows(), QString());
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM SELECT_COND"_s).toInt(), 0);
    klass.DeleteCond(99);  // nothing to delete
}

TEST_F(FolderTest, AFailedDeleteDeletesNothing) {
    // Builds a chain 1 > 2 > 3, where each folder is the parent of the next.
    for (int no : {1, 2, 3})
        c.execute(u"INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (?, ?, 'n', 0)"_s,
                  {no, no - 1});
    // A trigger stands for any failure half-way down the tree.
    c.execute(u"CREATE TRIGGER refuse BEFORE DELETE ON FOLDER WHEN OLD.FOLDER_NO = 3 BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    // All three rows remain, so any delete made before the refusal at folder 3 was undone.
    EXPECT_THROW(klass.DeleteFolder(1), db::Error);
    EXPECT_EQ(rows(), u"1<0:n//0 2<1:n//0 3<2:n//0"_s);
}

TEST_F(FolderTest, NumbersGoPastSixteenBits) {
    c.execute(u"UPDATE SEQNO SET FOLDER = 32767"_s);
    answer(u"big"_s, QString());
    klass.CreateFolder(0);
    // 32767 + 1 must not wrap, and the child's parent, 32768, is stored unchanged.
    EXPECT_EQ(klass.FINAL_NO, 32768);
    answer(u"child"_s, QString());
    klass.CreateFolder(32768);
    EXPECT_EQ(rows(), u"32768<0:big//0 32769<32768:child//0"_s);
}

}  // namespace
