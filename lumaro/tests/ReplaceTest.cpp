/*
 * Drives the main window's substitution command through a fixture whose queued scripts answer each
 * modal dialog in turn and which records message boxes. One test opens a book, checks that the
 * list dialog works on that book's connection, makes a folder through a nested modal, and reads
 * the saved title back. The other test checks that the menu item and the toolbar button are off
 * with no book open.
 */
#include "addressbook/basCommon.h"
#include "lm_substedit/replaceForm.h"
#include "lumaro/tests/MainWindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

class ReplaceTest : public MainWindowTest {};

// The substitution command opens the list modally on the open book, through the list's own connection.
TEST_F(ReplaceTest, TheListOpensOnTheOpenBook) {
    const QString path = makeBook(u"replace.lmdb"_s);
    window->OpenDatabase(path);
    ASSERT_TRUE(bookOpen());
    bool shown = false;
    dialogs.onModal([&](QDialog* d) {
        auto* list = qobject_cast<replaceForm*>(d);
        ASSERT_NE(list, nullptr);
        shown = true;
        EXPECT_EQ(list->connect_db_string, window->db.ConnectionString);
        EXPECT_TRUE(list->conn.isOpen());
        EXPECT_EQ(list->conn.dataSource(), path);
        // A folder made in the list is written to the book.
        list->nodeClick(list->definitionTree->node(u"0"_s));
        // Queued inside the list's script so that it answers the folder dialog that the next
        // trigger opens, not some later modal.
        dialogs.onModal([](QDialog* folder) {
            folder->findChild<QLineEdit*>(u"nameEdit"_s)->setText(u"案内"_s);
            folder->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        list->button(u"addf"_s)->trigger();
    });
    window->menuItem(u"mnuContentMakeReplace"_s)->trigger();
    EXPECT_TRUE(shown);
    // No message box appeared during either dialog.
    EXPECT_TRUE(messages.texts().isEmpty());
    db::Connection c(basCommon::MakeConnectString(path));
    EXPECT_EQ(c.scalar(u"SELECT TITLE FROM REPLACE WHERE REPLACE_NO = 1 AND KIND = 'F'"_s).toString(),
              u"案内"_s);

    // The toolbar button runs the same command.
    dialogs.onModal([](QDialog* d) { EXPECT_NE(qobject_cast<replaceForm*>(d), nullptr); });
    window->toolbarClick(u"Replace"_s);
    // The count is three: the list, the folder dialog inside it, and the list again from the
    // toolbar.
    EXPECT_EQ(dialogs.modalsShown(), 3);
}

TEST_F(ReplaceTest, WithoutABookTheCommandIsOff) {
    EXPECT_FALSE(window->menuItem(u"mnuContentMakeReplace"_s)->isEnabled());
    EXPECT_FALSE(window->toolButton(u"Replace"_s)->isEnabled());
}

}  // namespace
