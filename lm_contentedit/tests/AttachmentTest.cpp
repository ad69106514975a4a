/*
 * Tests of the attachment list that the text editor opens from its attach button. Each test seeds
 * ATTACH and CONTENT rows through the fixture's connection, opens the editor on an item, and
 * scripts the modal list through attachments(). Two views of the data are compared. seen() reads
 * through the library's own connection and so sees what the list's OK wrote inside the editor's
 * transaction. attachRows() and column() read through the fixture's connection and show what the
 * editor's OK or cancel finally left in the book.
 */
#include "lm_contentedit/importfile.h"
#include "lm_contentedit/tests/ContentEditorFixture.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

class AttachmentTest : public EditorTest {
protected:
    // Opens the attachment list from the editor and runs the script on it.
    void attachments(const std::function<void(importfile*)>& script) {
        // The handler is registered before the trigger so that it is in place when the list opens
        // as a modal. qobject_cast yields null if some other dialog comes up, and the first test
        // asserts against that.
        dialogs.onModal([script](QDialog* d) { script(qobject_cast<importfile*>(d)); });
        contenttext::current()->attachButton->trigger();
    }
    static void add(importfile* list, forms::ScriptedDialogs& dialogs, const QString& path) {
        // The path is queued as the answer to the list's next file request. An empty QString
        // stands for a choice that was cancelled.
        dialogs.chooseFile(path);
        list->addButton->click();
    }
    static QStringList listed(const importfile* list) {
        QStringList out;
        // Column 3 holds the full path. Only the base name is kept, so the temporary folders of a
        // run never appear in the expected strings.
        for (int r = 0; r < list->fileGrid->rows(); ++r) out << QFileInfo(list->fileGrid->textMatrix(r, 3)).fileName();
        return out;
    }
    // The library's own view, inside the editor's transaction: ATTACH as "group/seq:file" and the item's group.
    static QString seen(int contentNo) {
        db::Connection& lc = content::current()->conn;
        QStringList rows;
        // Sorting by group and then by sequence keeps the string the same from run to run.
        for (db::Recordset rs = lc.query(u"SELECT * FROM ATTACH ORDER BY ATTACH_NO, SEQNO"_s); !rs.eof(); rs.moveNext())
            rows << rs.text(u"ATTACH_NO"_s) + u'/' + rs.text(u"SEQNO"_s) + u':' + QFileInfo(rs.text(u"FILENAME"_s)).fileName();
        // ATTACH_NO comes back empty when it is Null and "0" when it was cleared. So an untouched
        // new item reads " group=", and an item whose files are all gone reads " group=0".
        return rows.join(u' ') + u" group="_s +
               lc.scalar(u"SELECT ATTACH_NO FROM CONTENT WHERE CONTENT_NO = ?"_s, {contentNo}).toString();
    }
};

TEST_F(AttachmentTest, FilesAddedAndMarkedAreStoredWithTheText) {
    // Another item already uses group 4, so this item, which has no group, is expected to get 5.
    attach(4, 1, u"/old/other.pdf"_s);
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    openEditor(u"2"_s);
    attachments([this](importfile* list) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), u"添付ファイルの設定"_s);
        EXPECT_EQ(list->promptLabel->text(), u"添付したいﾌｧｲﾙを設定する。"_s);
        EXPECT_EQ(list->f_attach_no, 5);
        EXPECT_EQ(list->fileGrid->rows(), 0);
        EXPECT_EQ(list->fileGrid->headerText(2), u"削除"_s);
        EXPECT_EQ(list->fileGrid->headerText(3), u"ファイル名"_s);
        EXPECT_TRUE(list->fileGrid->colHidden(0) && list->fileGrid->colHidden(1));
        // The same a.txt is added twice, and both copies are kept as rows. The name with an
        // apostrophe and a tab checks that the path is stored as typed.
        for (const QString& f : {u"/d/a.txt"_s, u"/d/b.txt"_s, u"/d/O'Neil\t様.pdf"_s, u"/d/a.txt"_s}) add(list, dialogs, f);
        dialogs.chooseFile(QString());  // cancelled: nothing added
        list->addButton->click();
        EXPECT_EQ(listed(list), (QStringList{u"a.txt"_s, u"b.txt"_s, u"O'Neil\t様.pdf"_s, u"a.txt"_s}));
        // This marks row 1 (b.txt). The rows are a(1) b(2) O'Neil(3) a(4), and the marked one is
        // dropped at OK. The others keep their positions as sequence numbers, giving 5/1, 5/3 and
        // 5/4.
        list->fileGrid->setChecked(1, 2, true);
        list->okButton->click();
    });
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, u"All files(*.*)|*.*"_s);
    EXPECT_EQ(seen(7), u"4/1:other.pdf 5/1:a.txt 5/3:O'Neil\t様.pdf 5/4:a.txt group=5"_s);

    // Opened again before the editor closes, the list shows what was stored.
    attachments([](importfile* list) {
        EXPECT_EQ(list->f_attach_no, 5);
        EXPECT_EQ(listed(list), (QStringList{u"a.txt"_s, u"O'Neil\t様.pdf"_s, u"a.txt"_s}));
        list->cancelButton->click();
    });
    // The fixture's connection still sees only the seeded 4/1 row.
    EXPECT_TRUE(attachRows().size() == 1);  // nothing is committed yet
    contenttext::current()->okButton->trigger();
    closed();
    EXPECT_EQ(attachRows(), (QStringList{u"4/1:other.pdf"_s, u"5/1:a.txt"_s, u"5/3:O'Neil\t様.pdf"_s, u"5/4:a.txt"_s}));
    EXPECT_EQ(column(7, u"ATTACH_NO"_s).toInt(), 5);
    // Once committed with files, the item's tree label gains the 添付 mark.
    EXPECT_EQ(tree::TreeView::text(node(u"2"_s)), u"案内[テキスト[添付]]"_s);
}

// Whether the files go by marks or by the remove button, an item left without a file has no group.
TEST_F(AttachmentTest, AnItemLeftWithoutFilesLosesItsGroupAndTheLabelItsMark) {
    const struct {
        const char* name;
        bool removeFirst;
    } cases[] = {{"every row marked", false}, {"every row removed", true}};
    for (const auto& k : cases) {
        // Each case starts from a closed library and empty tables, so the first case leaves
        // nothing behind for the second.
        if (content* w = content::current()) w->close();
        closed();
        c.execute(u"DELETE FROM C_FOLDER"_s);
        c.execute(u"DELETE FROM CONTENT"_s);
        c.execute(u"DELETE FROM ATTACH"_s);
        attach(3, 1, u"/d/a.txt"_s);
        attach(3, 2, u"/d/b.txt"_s);
        // The fifth part is ATTACH_NO, so the item starts in group 3 with two files.
        addItem(2, 0, u"案内"_s, 7, {u"本文"_s, {}, {}, {}, 3});
        openEditor(u"2"_s);
        EXPECT_EQ(tree::TreeView::text(node(u"2"_s)), u"案内[テキスト[添付]]"_s);
        attachments([&k](importfile* list) {
            EXPECT_EQ(list->f_attach_no, 3);
            EXPECT_EQ(listed(list), (QStringList{u"a.txt"_s, u"b.txt"_s}));
            list->fileGrid->setChecked(0, 2, true);
            list->fileGrid->setChecked(1, 2, true);
            if (k.removeFirst) {
                list->removeButton->click();
                EXPECT_EQ(list->fileGrid->rows(), 0) << k.name;
            }
            list->okButton->click();
        });
        // No ATTACH row is left and the item's group is cleared to 0, whichever way the rows went.
        EXPECT_EQ(seen(7), u" group=0"_s) << k.name;
        contenttext::current()->okButton->trigger();
        closed();
        EXPECT_TRUE(attachRows().isEmpty()) << k.name;
        EXPECT_EQ(column(7, u"ATTACH_NO"_s).toInt(), 0) << k.name;
        EXPECT_EQ(tree::TreeView::text(node(u"2"_s)), u"案内[テキスト]"_s) << k.name;
    }
}

TEST_F(AttachmentTest, RemoveTakesOnlyMarkedRowsAndWritesNothing) {
    attach(3, 1, u"/d/a.txt"_s);
    attach(3, 2, u"/d/b.txt"_s);
    attach(3, 3, u"/d/c.txt"_s);
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s, {}, {}, {}, 3});
    openEditor(u"2"_s);
    attachments([](importfile* list) {
        // Rows 0 and 2 (a.txt and c.txt) are marked. Remove drops them from the grid only; the
        // seen() check inside the script shows that the book still holds all three rows.
        list->fileGrid->setChecked(0, 2, true);
        list->fileGrid->setChecked(2, 2, true);
        list->removeButton->click();
        EXPECT_EQ(listed(list), QStringList{u"b.txt"_s});
        EXPECT_EQ(seen(7), u"3/1:a.txt 3/2:b.txt 3/3:c.txt group=3"_s);
        list->okButton->click();
    });
    // At OK the one remaining row is stored again from sequence 1, so b.txt moves from 3/2 to 3/1.
    EXPECT_EQ(seen(7), u"3/1:b.txt group=3"_s);
}

TEST_F(AttachmentTest, TheEditorsCancelUndoesTheStoredList) {
    attach(3, 1, u"/d/a.txt"_s);
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s, {}, {}, {}, 0});  // 0 counts as no group
    openEditor(u"2"_s);
    attachments([this](importfile* list) {
        // ATTACH_NO 0 is treated as no group, and group 3 is taken, so the next free group is 4.
        EXPECT_EQ(list->f_attach_no, 4);
        add(list, dialogs, u"/d/new.txt"_s);
        list->okButton->click();
    });
    EXPECT_EQ(seen(7), u"3/1:a.txt 4/1:new.txt group=4"_s);
    // The editor's cancel rolls back both the new ATTACH row and the item's ATTACH_NO.
    contenttext::current()->cancelButton->trigger();
    closed();
    EXPECT_EQ(attachRows(), QStringList{u"3/1:a.txt"_s});
    EXPECT_EQ(column(7, u"ATTACH_NO"_s).toInt(), 0);
}

TEST_F(AttachmentTest, TheListsCancelWritesNothing) {
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    openEditor(u"2"_s);
    attachments([this](importfile* list) {
        EXPECT_EQ(list->f_attach_no, 1);  // the first group of the book
        add(list, dialogs, u"/d/a.txt"_s);
        list->cancelButton->click();
    });
    // ATTACH_NO stays Null, so even the group number is not written.
    EXPECT_EQ(seen(7), u" group="_s);
}

// A file the process holds cannot go out with a mail: the list refuses it where it is chosen or typed, and
// never opens it, so the engine keeps its locks on the book.
TEST_F(AttachmentTest, TheOpenBookIsRefusedWhereItIsChosen) {
    const QString bookFile = dir.filePath(u"c.lmdb"_s);
    const QString link = dir.filePath(u"link-to-book"_s);
    // A symbolic link to the book checks that the refusal goes by the file the path leads to, not
    // by the name typed.
    ASSERT_TRUE(QFile::link(bookFile, link));
    const QString other = writeFile(dir.filePath(u"in/案内.pdf"_s), "PDF");
    addItem(2, 0, u"案内"_s, 7, {u"本文"_s});
    openEditor(u"2"_s);
    attachments([&](importfile* list) {
        // The book, its -shm file and the link are each refused with the path named, and no row is
        // added.
        for (const QString& held : QStringList{bookFile, bookFile + u"-shm"_s, link}) {
            SCOPED_TRACE(held.toStdString());
            messages.clear();
            add(list, dialogs, held);
            EXPECT_EQ(messages.texts(), QStringList{u"使用中のファイルは添付できません。\n"_s + held});
            EXPECT_EQ(list->fileGrid->rows(), 0);
        }
        add(list, dialogs, other);
        // An ordinary file added twice is kept twice, as with a.txt above.
        add(list, dialogs, other);
        EXPECT_EQ(listed(list), (QStringList{u"案内.pdf"_s, u"案内.pdf"_s}));

        // Typed over: OK refuses it and stays; marked for removal, it no longer counts.
        messages.clear();
        list->fileGrid->setTextMatrix(1, 3, bookFile);
        list->okButton->click();
        EXPECT_EQ(messages.texts(), QStringList{u"使用中のファイルは添付できません。\n"_s + bookFile});
        // The list stays open after the refusal, so the row can still be fixed or marked.
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(seen(7), u" group="_s);
        list->fileGrid->setChecked(1, 2, true);
        list->okButton->click();
    });
    EXPECT_EQ(seen(7), u"1/1:案内.pdf group=1"_s);
    // At least one lock remains on each of the book's files after all these refusals.
    EXPECT_GE(dbtesting::heldLocks(bookFile), 1);
    EXPECT_GE(dbtesting::heldLocks(bookFile + u"-shm"_s), 1);
}

}  // namespace
