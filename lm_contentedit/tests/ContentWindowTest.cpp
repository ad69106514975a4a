/*
 * Drives the content library window through the WindowTest fixture: it opens the window from a
 * caller window, clicks tree nodes and presses commands by name. shape() renders the tree as
 * key:label(content number) with children in brackets. enabled() gives one digit per command, 1
 * where enabled. Each command is checked on both its success and failure paths: the rows and files
 * left behind, the messages shown, and whether the window still responds. content::current()
 * reaches the open library window and is null once it closes.
 */
#include "lm_contentedit/MailPreview.h"
#include "lm_contentedit/content.h"
#include "lm_contentedit/contenthtml.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/lm_contentedit.h"
#include "lm_contentedit/tests/LibraryFixture.h"
#include "platform/db/Error.h"
#include "platform/tree/DragTracker.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

namespace {

// The library takes its connection string, address SQL and CGI address from the fixture's caller
// setup, and opens its own connection.
TEST_F(WindowTest, TheCallersWindowIsHiddenWhileTheLibraryIsOpen) {
    content* w = openLibrary();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(caller.isVisible());
    EXPECT_EQ(w->windowTitle(), u"コンテンツ書庫"_s);
    EXPECT_EQ(w->connect_db_string, book);
    EXPECT_EQ(w->content_sql_string, u"SELECT * FROM ADDRESS"_s);
    EXPECT_EQ(w->CgiAddress, u"https://enq.example/cgi"_s);
    EXPECT_TRUE(w->conn.isOpen());

    QPointer<content> gone = w;
    press(u"close"_s);
    // Deferred deletes are flushed so that the QPointer can turn null before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(content::current(), nullptr);
}

// Showing and hiding the caller first means its return proves content_show restored it when the
// open threw.
TEST_F(WindowTest, ABookThatCannotBeOpenedBringsTheCallerBack) {
    caller.show();
    caller.hide();
    contentsClass klass;
    klass.CONNECT_STRING = u"Data Source="_s + dir.filePath(u"missing/none.lmdb"_s);
    klass.WindowHandle = &caller;
    EXPECT_THROW(klass.content_show(), db::Error);
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(content::current(), nullptr);
}

// Item 3 has only an attachment group, so it gets no suffix, while item 5 has text with a group
// and gets テキスト[添付]. Folders show content number 0.
TEST_F(WindowTest, TheTreeShowsFoldersAndItemsWithTheirKinds) {
    addFolder(1, 0, u"案内"_s);
    addFolder(4, 1, u"春"_s);
    addItem(2, 1, u"A"_s, 7, {u"t"_s, u"<p>"_s, u"/d.doc"_s});
    addItem(3, 0, u"B"_s, 8, {{}, {}, {}, {}, 2});
    addItem(5, 4, u"C"_s, 9, {u"t"_s, {}, {}, {}, 2});
    openLibrary();
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:案内(0)[2:A[テキスト/HTML/文書](7) 4:春(0)[5:C[テキスト[添付]](9)]] 3:B(8)]"_s);
    // The root is drawn gold and items blue.
    EXPECT_EQ(node(u"0"_s)->foreground(0).color(), QColor(200, 160, 50));
    EXPECT_EQ(node(u"5"_s)->foreground(0).color(), QColor(0, 0, 255));
    EXPECT_TRUE(node(u"4"_s)->isExpanded());
    // Before any click only the first and last commands are on. Clicking the root, a folder or an
    // item turns on that node's own set and sets tree_type to 0, F or C.
    EXPECT_EQ(enabled(), u"1000000001"_s);
    EXPECT_EQ(content::current()->selectedKey, u"0"_s);

    const struct {
        const char16_t* key;
        const char16_t* buttons;
        const char16_t* type;
    } clicks[] = {{u"0", u"1100000001", u"0"}, {u"1", u"1110100001", u"F"}, {u"2", u"0011111111", u"C"}};
    for (const auto& k : clicks) {
        click(QString::fromUtf16(k.key));
        EXPECT_EQ(enabled(), QString::fromUtf16(k.buttons));
        EXPECT_EQ(content::current()->tree_type, QString::fromUtf16(k.type));
        EXPECT_EQ(content::current()->selectedKey, QString::fromUtf16(k.key));
    }
    // f_content_no follows the last item clicked: item 2, content 7.
    EXPECT_EQ(content::current()->f_content_no, 7);
}

TEST_F(WindowTest, AnEmptyLibraryShowsTheRootAlone) {
    openLibrary();
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)"_s);
    press(u"del"_s);  // nothing to delete: the tree is only rebuilt
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)"_s);
}

// The copies join the source's folder as folders 3 and 4 with contents 8 and 9. Their labels show
// empty parentheses instead of a content number, and each has its own document file.
TEST_F(WindowTest, CopyingAnItemTwice) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "w");
    addFolder(1, 0, u"F"_s);
    addItem(2, 1, u"A"_s, 7, {u"t"_s, {}, doc});
    openLibrary();
    click(u"2"_s);
    press(u"copy"_s);
    press(u"copy"_s);
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:F(0)[2:A[テキスト/文書](7) 3:A[テキスト/文書]() 4:A[テキスト/文書]()]]"_s);
    EXPECT_EQ(nodes(), u"1<0:F F/0 2<1:C A/7 3<1:C A/8 4<1:C A/9"_s);
    EXPECT_EQ(filesIn(contentfiles::wordFolder()).size(), 3);
    EXPECT_NE(column(8, u"DOC_FILENAME"_s), column(9, u"DOC_FILENAME"_s));
    EXPECT_EQ(enabled(), u"0011111111"_s);  // the buttons keep their state
}

// The missing document makes the copy throw. The window reports it once under its own title,
// naming the file, and the tree and rows stay as they were.
TEST_F(WindowTest, ACopyThatFailsIsReportedAndLeavesNothing) {
    addItem(1, 0, u"A"_s, 1, {u"t"_s, {}, QString(contentfiles::wordFolder() + u"/gone.doc"_s)});
    openLibrary();
    click(u"1"_s);
    press(u"copy"_s);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].title, u"lm_contentedit"_s);
    EXPECT_TRUE(messages.texts()[0].contains(u"gone.doc"_s));
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:A[テキスト/文書](1)]"_s);
    EXPECT_EQ(nodes(), u"1<0:C A/1"_s);
    EXPECT_EQ(contentNumbers(), QList<int>{1});
}

// A Cancel answer to the confirmation deletes nothing. With no answer set, the second press goes
// ahead and removes the folder, its item and the item's document.
TEST_F(WindowTest, DeletingAFolderAsksFirst) {
    const QString doc = writeFile(contentfiles::wordFolder() + u"/1.doc"_s, "w");
    addFolder(1, 0, u"F"_s);
    addItem(2, 1, u"A"_s, 7, {u"t"_s, {}, doc});
    addItem(3, 0, u"B"_s, 8);
    openLibrary();
    click(u"1"_s);
    messages.answer(forms::Answer::Cancel);
    press(u"del"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
    EXPECT_EQ(nodes(), u"1<0:F F/0 2<1:C A/7 3<0:C B/8"_s);
    EXPECT_EQ(enabled(), u"0000000001"_s);  // rebuilt all the same, every command off until a click

    click(u"1"_s);
    press(u"del"_s);
    EXPECT_EQ(nodes(), u"3<0:C B/8"_s);
    EXPECT_EQ(contentNumbers(), QList<int>{8});
    EXPECT_FALSE(QFile::exists(doc));
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[3:B(8)]"_s);
    EXPECT_EQ(enabled(), u"0000000001"_s);
}

// The trigger refuses every folder delete, so the confirmation is followed by a second message,
// the error. The rows and the tree stay, and the window keeps working.
TEST_F(WindowTest, AFailingDeleteIsReportedAndTheWindowGoesOn) {
    addFolder(1, 0, u"F"_s);
    addItem(2, 1, u"A"_s, 7);
    c.execute(u"CREATE TRIGGER refuse BEFORE DELETE ON C_FOLDER BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    openLibrary();
    click(u"1"_s);
    press(u"del"_s);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[1].startsWith(u"異常な状態が発生しました"_s));
    EXPECT_EQ(nodes(), u"1<0:F F/0 2<1:C A/7"_s);
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:F(0)[2:A(7)]]"_s);
    click(u"2"_s);
    EXPECT_EQ(enabled(), u"0011111111"_s);
}

// Renaming the folder table after opening makes reading the clicked node fail. The error is shown,
// the commands stay as they were, and a later click on the root still works.
TEST_F(WindowTest, ANodeThatCannotBeReadIsReported) {
    addItem(1, 0, u"A"_s, 7);
    openLibrary();
    c.execute(u"ALTER TABLE C_FOLDER RENAME TO C_FOLDER_GONE"_s);
    click(u"1"_s);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"異常な状態が発生しました"_s));
    EXPECT_EQ(enabled(), u"1000000001"_s);
    click(u"0"_s);
    EXPECT_EQ(enabled(), u"1100000001"_s);
}

// Drags go through the tracker's own mouse steps at the centres of the nodes' rectangles.
TEST_F(WindowTest, DraggingNodes) {
    addFolder(1, 0, u"F"_s);
    addFolder(2, 1, u"G"_s);
    addItem(3, 0, u"A"_s, 7);
    openLibrary();
    const auto parentOf = [&](int no) {
        return c.scalar(u"SELECT P_C_FOLDER_NO FROM C_FOLDER WHERE C_FOLDER_NO = ?"_s, {no}).toInt();
    };
    // The tracker comes from a library of its own: found by its shared base class.
    auto* drag = content::current()->findChild<tree::DragTracker*>();
    ASSERT_NE(drag, nullptr);
    tree::TreeView* t = content::current()->contentTree;
    const auto dragOnto = [&](const QString& from, const QString& onto) {
        drag->mouseDown(t->visualItemRect(node(from)).center());
        drag->mouseMove(Qt::LeftButton);
        drag->dragOver(t->visualItemRect(node(onto)).center());
        drag->dragDrop();
    };
    // An item dropped on a folder moves under it.
    dragOnto(u"3"_s, u"2"_s);
    EXPECT_EQ(parentOf(3), 2);
    dragOnto(u"1"_s, u"3"_s);  // onto an item: nothing
    EXPECT_EQ(parentOf(1), 0);
    dragOnto(u"1"_s, u"2"_s);  // into its own subtree
    EXPECT_EQ(messages.texts(), QStringList{u"この場所への移動はできません"_s});
    // After the refused drag, folder 1 still holds folder 2, which now holds item 3.
    EXPECT_EQ(shape(), u"0:コンテンツ書庫(0)[1:F(0)[2:G(0)[3:A(7)]]]"_s);
}

// The preview is built by a replaceable factory. A recorder captures the arguments it receives.
TEST_F(WindowTest, ThePreviewGetsTheLibrarysSelection) {
    struct Recorder : MailPreview {
        QStringList* calls;
        explicit Recorder(QStringList* c) : calls(c) {}
        void lm_mailview(const QString& conn, const QString& sql, const QString& no, const QString& sig) override {
            *calls << conn << sql << no << sig;
        }
    };
    QStringList calls;
    mailpreview::setFactory([&] { return std::make_unique<Recorder>(&calls); });
    addItem(1, 0, u"A"_s, 12);
    openLibrary();
    click(u"1"_s);
    press(u"preview"_s);
    mailpreview::setFactory({});
    // The content number arrives as text and the last argument is empty. The factory was reset
    // before these checks, so later tests get the default preview.
    EXPECT_EQ(calls, (QStringList{book, u"SELECT * FROM ADDRESS"_s, u"12"_s, QString()}));
}

// Each editor command sets the library's mode. Closing the editor or HTML choice it opened brings
// the library back, and the item is clicked again before the next command.
TEST_F(WindowTest, TheEditorCommandsSetTheirMode) {
    addItem(1, 0, u"A"_s, 12);
    openLibrary();
    click(u"1"_s);
    using Mode = content::Mode;
    for (const auto& [key, mode] :
         {std::pair{u"text"_s, Mode::Text}, {u"html"_s, Mode::Html}, {u"doc"_s, Mode::Word}}) {
        press(key);
        EXPECT_EQ(content::current()->mode, mode);
        if (contenttext* editor = contenttext::current()) editor->close();  // the library comes back
        if (contenthtml* choice = contenthtml::current()) choice->close();
        click(u"1"_s);
    }
}

}  // namespace
