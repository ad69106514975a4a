/*
 * Tests the add and update windows behind the main window's record menu items, and the deletion of
 * selected rows. The fixture's book has five typed fields, so the entry grid has rows 0 to 4 for
 * A, B, C, N and M, with names in column 0 and values in column 1. Each script is registered with
 * dialogs.onModal before its menu item fires and runs while the window is modal. stored() and
 * addresses() then read the book through a separate connection to check what was written. Message
 * boxes are recorded by messages, which also supplies queued answers.
 */
#include "addressbook/basCommon.h"
#include "lumaro/tests/DeleteWatch.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using testing_books::textField;
using testing_books::typedField;

namespace {

// Fields A (text of 5), B (yes/no), C (date), N (number), M (memo).
class RecordTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The order of this list sets the entry grid's rows, so row numbers used below follow it:
        // A is 0, B 1, C 2, N 3, M 4.
        testing_books::makeBook(home, u"rec.lmdb"_s,
                                {textField(u"A"_s, u"名前"_s, 5), typedField(u"B"_s, u"送付"_s, u"YESNO"_s),
                                 typedField(u"C"_s, u"日付"_s, u"日付"_s), typedField(u"N"_s, u"数"_s, u"数字"_s),
                                 typedField(u"M"_s, u"メモ"_s, u"メモ"_s)});
        path = home.filePath(u"rec.lmdb"_s);
        window->OpenDatabase(path);
    }
    // Runs the add (or update) window with a script over its grid, then presses OK.
    void entry(const std::function<void(grid::FlexGrid*)>& fill, bool update = false) {
        dialogs.onModal([=](QDialog* d) {
            auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
            fill(fg);
            d->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        window->menuItem(update ? u"mnuEditUpdateRecord"_s : u"mnuEditAddRecord"_s)->trigger();
    }
    // Gives MARK, A, B, C, N and M joined by "|", with <null> for NULL values. For example, an
    // added name with nothing else gives "False|花子|False|<null>|<null>|", where M is an empty
    // string. It gives "none" when the address has no ADDRESS_INFO row.
    QString stored(int no) {
        db::Connection c(basCommon::MakeConnectString(path));
        db::Recordset rs = c.query(u"SELECT * FROM ADDRESS_INFO I LEFT JOIN ADDRESS A ON A.ADDRESS_NO = I.ADDRESS_NO "
                                   u"WHERE I.ADDRESS_NO = ?"_s,
                                   {no});
        if (rs.eof()) return u"none"_s;
        QStringList v;
        for (const QString& f : {u"MARK"_s, u"A"_s, u"B"_s, u"C"_s, u"N"_s, u"M"_s})
            v << (rs.value(f).isNull() ? u"<null>"_s : rs.text(f));
        return v.join(u'|');
    }
    // Packs two counts into one number, ADDRESS count times ten plus ADDRESS_INFO count: 22 means
    // two rows in each, 55 five in each. This reading only holds while the ADDRESS_INFO count
    // stays below ten.
    int addresses() {
        db::Connection c(basCommon::MakeConnectString(path));
        return c.scalar(u"SELECT COUNT(*) FROM ADDRESS"_s).toInt() * 10 +
               c.scalar(u"SELECT COUNT(*) FROM ADDRESS_INFO"_s).toInt();
    }
    // Opens the editor of the memo cell (M, row 4) and types there; the editor, or nullptr if none opened.
    static QLineEdit* typeInMemoCell(grid::FlexGrid* fg, const QString& typed) {
        fg->setFocus();
        fg->setCurrentIndex(fg->model()->index(4, 1));
        fg->edit(fg->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(fg->editWindow());
        if (editor) editor->setText(typed);
        return editor;
    }
    QString path;
};

TEST_F(RecordTest, TheAddWindowListsEveryField) {
    QStringList names;
    bool boxUnticked = false;
    QString caption;
    dialogs.onModal([&](QDialog* d) {
        caption = d->windowTitle();
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        for (int row = 0; row < fg->rows(); ++row) names << fg->textMatrix(row, 0);
        // Row 1 is B's tick box, which a new address starts with unticked.
        boxUnticked = !fg->isChecked(1, 1);
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_EQ(caption, u"アドレスの追加"_s);
    EXPECT_EQ(names, (QStringList{u"名前"_s, u"送付"_s, u"日付"_s, u"数"_s, u"メモ"_s}));
    EXPECT_TRUE(boxUnticked);
    // The window closed without OK, so neither table has a row.
    EXPECT_EQ(addresses(), 0);  // closed without OK
}

TEST_F(RecordTest, TheAddWindowOpensOverTheMainWindowReadyForTyping) {
    window->activateWindow();
    // The main window must be active first, so the check after the trigger shows that activation
    // really came back to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
    QPoint centre;
    bool focused = false;
    dialogs.onModal([&](QDialog* d) {
        centre = d->frameGeometry().center();
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        // The grid must hold the focus without any click for the typed keys to land in it.
        focused = QTest::qWaitFor([&] { return QApplication::focusWidget() == fg; });
        // No click, no Tab: the keys go into the first value's cell.
        for (const char key : {'T', 'a', 'r', 'o'}) QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return closes the editor, and the value is stored once the editor has gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !fg->editWindow(); }));  // stored on the editor's next turn
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_TRUE(focused);
    // The dialog is centred on the main window, allowing 2 pixels for rounding.
    EXPECT_LE((centre - window->frameGeometry().center()).manhattanLength(), 2);
    // Only A was typed: B stays False, C and N NULL, and M an empty string.
    EXPECT_EQ(stored(1), u"False|Taro|False|<null>|<null>|"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
}

TEST_F(RecordTest, TheValueColumnFillsTheWindowAndFitsItsValues) {
    const QString memo = u"東京都千代田区丸の内一丁目一番一号 丸の内ビルディング 三十五階 総務部 御中 ご担当者様"_s;
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, A, M) VALUES (1, '山田', ?)"_s, {memo});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (1, FALSE, '2026/12/14')"_s);
    }
    // Column widths of the entry grid, in pixels.
    struct Widths {
        int value = 0;
        int rest = 0;   // the grid's width beside the names
        int needed = 0; // the longest value
    };
    const auto measure = [](QDialog* d, const QString& longest) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        return Widths{fg->columnWidth(1), fg->viewport()->width() - fg->columnWidth(0),
                      fg->fontMetrics().horizontalAdvance(longest)};
    };
    Widths empty, filled;
    // An empty longest string makes needed 0; only the widths matter for a new address.
    dialogs.onModal([&](QDialog* d) { empty = measure(d, QString()); });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_GE(empty.value, empty.rest);  // a new address: the values take the rest of the window
    // The window leaves more than 200 pixels for values, so the test above is not met trivially.
    EXPECT_GT(empty.rest, 200);

    window->lvListView->refresh();
    // Selecting row 0 makes the update window open on address 1 with its long memo.
    window->lvListView->selectRow(0);
    dialogs.onModal([&](QDialog* d) { filled = measure(d, memo); });
    window->menuItem(u"mnuEditUpdateRecord"_s)->trigger();
    EXPECT_GE(filled.value, filled.needed);  // wider than the window: the grid scrolls instead
    // The memo is wider than the space beside the names, so the column grows past the window and
    // the grid scrolls.
    EXPECT_GT(filled.needed, filled.rest);
}

TEST_F(RecordTest, AnUpdateOpensAtTheLeftEvenWithALongValue) {
    // Repeated three times so the memo is certainly wider than the window.
    const QString memo = u"東京都千代田区丸の内一丁目一番一号 丸の内ビルディング 三十五階 総務部 御中 ご担当者様"_s.repeated(3);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, A, M) VALUES (1, '山田', ?)"_s, {memo});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (1, FALSE, '2026/12/14')"_s);
    }
    window->lvListView->refresh();
    window->lvListView->selectRow(0);
    int scrolled = -1, scrollable = 0;
    dialogs.onModal([&](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        // Pending events are handled first so the grid has laid out and any scrolling has happened
        // before it is read.
        QCoreApplication::processEvents();
        scrolled = fg->horizontalScrollBar()->value();
        scrollable = fg->horizontalScrollBar()->maximum();
    });
    window->menuItem(u"mnuEditUpdateRecord"_s)->trigger();
    EXPECT_GT(scrollable, 0);  // the memo is wider than the window
    EXPECT_EQ(scrolled, 0);
}

// A value still in its cell's editor when OK is pressed by its shortcut (the focus stays in the editor)
// is stored with the others; a value its field refuses keeps the window open and stores nothing.
TEST_F(RecordTest, TheValueBeingTypedIsStoredByTheOkShortcut) {
    const struct {
        const char* name;
        QString typed;
        QString stored;
        QStringList messages;
    } cases[] = {
        {"fits", u"花子"_s, u"False|花子|False|<null>|<null>|"_s, {}},
        {"too long", u"山田花子です"_s, u"none"_s, {u"入力文字数がオーバーしています"_s}},
    };
    // no follows the address number each case would get; the refused case leaves "none" in its
    // place.
    int no = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++no;
        bool stayed = false;
        dialogs.onModal([&](QDialog* d) {
            auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
            QCoreApplication::processEvents();
            // The current cell when the window opens is A's value cell, as typing without a click
            // shows in an earlier test.
            fg->edit(fg->currentIndex());
            auto* editor = qobject_cast<QLineEdit*>(fg->editWindow());
            ASSERT_NE(editor, nullptr);
            editor->insert(c.typed);  // as the input method commits it
            ASSERT_TRUE(QTest::qWaitForWindowActive(d));
            // Alt+O is the OK button's mnemonic, pressed while the focus is still in the cell's
            // editor.
            QTest::keyClick(editor, Qt::Key_O, Qt::AltModifier);
            // A mnemonic presses its button as a click shown on screen: released a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible() || !messages.texts().isEmpty(); }, 2000));
            stayed = d->isVisible();
            // A refused save leaves the window open; rejecting it lets the trigger return so the
            // next case can run.
            if (stayed) d->reject();
        });
        window->menuItem(u"mnuEditAddRecord"_s)->trigger();
        EXPECT_EQ(stayed, !c.messages.isEmpty());
        EXPECT_EQ(messages.texts(), c.messages);
        // Messages are cleared so the next case sees only its own.
        messages.clear();
        EXPECT_EQ(stored(no), c.stored);
    }
}

TEST_F(RecordTest, CtrlVPastesIntoACellNotBeingEdited) {
    QGuiApplication::clipboard()->setText(u"花子"_s);
    entry([](grid::FlexGrid* fg) {
        fg->setFocus();
        fg->setCurrentIndex(fg->model()->index(0, 1));
        // No editor is open yet, so Ctrl+V has to open one itself.
        ASSERT_EQ(fg->editWindow(), nullptr);
        QTest::keyClick(fg, Qt::Key_V, Qt::ControlModifier);
        auto* editor = qobject_cast<QLineEdit*>(fg->editWindow());
        ASSERT_NE(editor, nullptr);  // open as after F2, for more typing or Enter
        EXPECT_EQ(editor->text(), u"花子"_s);
        QTest::keyClick(editor, Qt::Key_Return);
    });
    EXPECT_EQ(stored(1), u"False|花子|False|<null>|<null>|"_s);
}

TEST_F(RecordTest, AddingAndUpdating) {
    entry([](grid::FlexGrid* fg) {
        // The quote is kept in the stored value as typed.
        fg->setTextMatrix(0, 1, u"山田'"_s);
        fg->setChecked(1, 1, true);
        fg->setTextMatrix(2, 1, u"2004/09/08"_s);
        fg->setTextMatrix(3, 1, u"12.5"_s);
    });
    // A stored as typed, B ticked, C and N as given, M empty.
    EXPECT_EQ(stored(1), u"False|山田'|True|2004/09/08|12.5|"_s);
    // The list shows the new row without a refresh.
    EXPECT_EQ(window->lvListView->rows(), 1);  // the grid shows it at once

    // The update window edits the selected row.
    window->lvListView->selectRow(0);
    QString shownDate;
    entry(
        [&](grid::FlexGrid* fg) {
            shownDate = fg->textMatrix(2, 1);
            fg->setTextMatrix(0, 1, QString());
            fg->setChecked(1, 1, false);
            fg->setTextMatrix(2, 1, QString());  // a cleared date keeps the stored one
        },
        true);
    EXPECT_EQ(shownDate, u"2004/09/08"_s);
    // A is cleared and B unticked, but C keeps 2004/09/08 and N keeps 12.5.
    EXPECT_EQ(stored(1), u"False||False|2004/09/08|12.5|"_s);
}

TEST_F(RecordTest, AValueThatDoesNotConvertKeepsTheWindowOpen) {
    bool stillOpen = false;
    dialogs.onModal([&](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        // Row 3 is N, a number field, so "abc" fails to convert.
        fg->setTextMatrix(3, 1, u"abc"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
        stillOpen = d->isVisible();
        // The window stayed open, so the corrected value can be saved with a second OK.
        fg->setTextMatrix(3, 1, u"7"_s);  // corrected
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages.texts(), QStringList{u"入力に誤りがあります"_s});
    EXPECT_EQ(stored(1), u"none"_s);  // the number taken by the failed save is not given back
    // The corrected save gets the next number, 2.
    EXPECT_EQ(stored(2), u"False||False|<null>|7|"_s);
    // One row in each table: the refused save wrote neither.
    EXPECT_EQ(addresses(), 11);
}

TEST_F(RecordTest, ASaveThatCannotWriteSaysWhyAndKeepsTheInput) {
    // Another program holds the book's write lock while the address is saved; once it lets go, OK saves.
    db::Connection other(basCommon::MakeConnectString(path));
    // While this transaction is open, the window's first OK cannot write.
    other.beginTrans();
    bool stillOpen = false;
    dialogs.onModal([&](QDialog* d) {
        d->findChild<grid::FlexGrid*>(u"entryGrid"_s)->setTextMatrix(0, 1, u"山田"_s);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
        stillOpen = d->isVisible();
        // Once the transaction ends, the second OK can write.
        other.rollbackTrans();
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"入力に誤りがあります\nデータベースは他で使用中のため書き込めません"_s))
        << messages.texts()[0].toStdString();
    // The second OK stored the address, one row in each table.
    EXPECT_EQ(addresses(), 11);

    // A book open read-only (as a write-protected file opens) refuses the save and says so.
    messages.clear();
    // The program's shared connection is replaced by a read-only one on the same book, so the next
    // save in entry is refused.
    program::AddrConn = std::make_unique<db::Connection>(basCommon::MakeConnectString(path), db::Access::ReadOnly);
    entry([](grid::FlexGrid* fg) { fg->setTextMatrix(0, 1, u"田中"_s); });
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(u"入力に誤りがあります\nデータベースは読み取り専用のため書き込めません"_s))
        << messages.texts()[0].toStdString();
    // Still one row each: the read-only save wrote nothing.
    EXPECT_EQ(addresses(), 11);
}

TEST_F(RecordTest, TooLongTextIsRefusedWhileEditing) {
    QStringList afterEdits;
    dialogs.onModal([&](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        // The first text has six characters and is refused; the second has five and fits A's
        // limit.
        for (const QString& typed : {u"六文字の名前"_s, u"五文字名前"_s}) {
            fg->setFocus();
            fg->setCurrentIndex(fg->model()->index(0, 1));
            fg->edit(fg->currentIndex());
            auto* editor = qobject_cast<QLineEdit*>(fg->editWindow());
            ASSERT_NE(editor, nullptr);
            editor->setText(typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();  // the editor commits from the event loop
            afterEdits << fg->textMatrix(0, 1);
            // If the refusal left an editor open, Escape closes it before the next attempt.
            if (fg->editWindow()) QTest::keyClick(fg->editWindow(), Qt::Key_Escape);
        }
        // The window is closed without saving.
        d->reject();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"入力文字数がオーバーしています"_s});
    // The refused text leaves the cell empty, and the five-character text is kept.
    EXPECT_EQ(afterEdits, (QStringList{QString(), u"五文字名前"_s}));
}

TEST_F(RecordTest, TheMemoWindowsOkStoresTheMemoInTheCellAndTheAddress) {
    QString memoShown, cell;
    dialogs.onModal([&](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        fg->setTextMatrix(0, 1, u"山田"_s);
        QLineEdit* editor = typeInMemoCell(fg, u"一行目"_s);
        ASSERT_NE(editor, nullptr);
        // The memo window's script is registered before Return opens it from the memo cell's
        // editor.
        dialogs.onModal([&](QDialog* memo) {
            // As a real modal window: it takes the focus, and the grid's editor goes with it.
            memo->activateWindow();
            auto* text = memo->findChild<QPlainTextEdit*>(u"memoEdit"_s);
            text->setFocus();
            QCoreApplication::processEvents();
            // Deferred deletes are run so the grid editor that lost the focus is really gone
            // before the memo is read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            memoShown = text->toPlainText();
            text->setPlainText(u"書き直した\n二行目"_s);
            memo->findChild<QPushButton*>(u"okButton"_s)->click();
        });
        QTest::keyClick(editor, Qt::Key_Return);  // opens the memo window
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The cell is read after the memo window closes and its text has come back.
        cell = fg->textMatrix(4, 1);
        d->findChild<QPushButton*>(u"okButton"_s)->click();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    EXPECT_EQ(memoShown, u"一行目"_s);
    EXPECT_EQ(cell, u"書き直した\n二行目"_s);
    // The memo's line break is stored as typed.
    EXPECT_EQ(stored(1), u"False|山田|False|<null>|<null>|書き直した\n二行目"_s);
}

TEST_F(RecordTest, CancellingTheMemoWindowKeepsWhatWasTyped) {
    QString cell;
    dialogs.onModal([&](QDialog* d) {
        auto* fg = d->findChild<grid::FlexGrid*>(u"entryGrid"_s);
        QLineEdit* editor = typeInMemoCell(fg, u"一行目"_s);
        ASSERT_NE(editor, nullptr);
        dialogs.onModal([&](QDialog* memo) {
            memo->findChild<QPlainTextEdit*>(u"memoEdit"_s)->setPlainText(u"捨てる"_s);
            // Cancel drops the memo window's text.
            memo->findChild<QPushButton*>(u"cancelButton"_s)->click();
        });
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        cell = fg->textMatrix(4, 1);
        d->reject();
    });
    window->menuItem(u"mnuEditAddRecord"_s)->trigger();
    // After Cancel the cell still shows the text typed before the memo window opened.
    EXPECT_EQ(cell, u"一行目"_s);
}

// Addresses 1 to 5, listed.
void listFiveAddresses(frmMain& window, const QString& path) {
    {
        // Each address's A holds its own number, so stored() can tell the rows apart.
        db::Connection c(basCommon::MakeConnectString(path));
        for (int no = 1; no <= 5; ++no) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, A) VALUES (?, ?)"_s, {no, QString::number(no)});
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        }
    }
    // The book is closed and opened again so the list shows the rows written behind the window.
    window.menuItem(u"mnuFileCloseDatabase"_s)->trigger();
    window.OpenDatabase(path);
}

TEST_F(RecordTest, DeletingSelectedRows) {
    listFiveAddresses(*window, path);
    grid::FlexGrid* list = window->lvListView;
    // With no row selected nothing is asked and nothing is deleted.
    window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();  // nothing selected: no question
    EXPECT_TRUE(messages.texts().isEmpty());

    // Rows 1 to 3 of the list are addresses 2, 3 and 4.
    list->selectRange(1, 0, 3, 0);
    // Yes is queued for the confirmation box.
    messages.answer(forms::Answer::Yes);
    DeleteWatch watch;  // timers run at 0 here: its window shows at once
    window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
    EXPECT_EQ(messages.texts(), QStringList{u"削除してもよろしいですか"_s});
    EXPECT_TRUE(watch.shown);
    // Progress is reported twice: 0 before the first deletion and 3 after the last.
    EXPECT_EQ(watch.progress, (QList<int>{0, 3}));  // at the start and the end
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // closed again
    // Two rows left in each table: addresses 1 and 5.
    EXPECT_EQ(addresses(), 22);
    EXPECT_EQ(list->rows(), 2);
    EXPECT_EQ(stored(1), u"False|1|<null>|<null>|<null>|<null>"_s);
    EXPECT_EQ(stored(3), u"none"_s);
    EXPECT_EQ(stored(5), u"False|5|<null>|<null>|<null>|<null>"_s);
    // No row is selected now: update and delete wait for one.
    EXPECT_TRUE(list->selectedRows().isEmpty());
    // With no selection, the menu items and tool buttons for update and delete are off.
    for (const QString& name : {u"mnuEditUpdateRecord"_s, u"mnuEditDeleteRecord"_s})
        EXPECT_FALSE(window->menuItem(name)->isEnabled()) << name.toStdString();
    for (const QString& key : {u"UpdateRecord"_s, u"DeleteRecord"_s})
        EXPECT_FALSE(window->toolButton(key)->isEnabled()) << key.toStdString();
    // Selecting a row turns delete back on.
    list->selectRow(0);
    EXPECT_TRUE(window->menuItem(u"mnuEditDeleteRecord"_s)->isEnabled());
}

// A delete over before the window's delay shows no window at all, and deletes the same.
TEST_F(RecordTest, AQuickDeleteShowsNoWindow) {
    listFiveAddresses(*window, path);
    window->lvListView->selectRange(1, 0, 3, 0);
    messages.answer(forms::Answer::Yes);
    DeleteWatch watch;
    // The old value is saved and put back right after the trigger, so the later tests keep the
    // scale set for the run.
    const QByteArray scale = qgetenv("LUMARO_TIMER_SCALE");
    qputenv("LUMARO_TIMER_SCALE", "1");  // the program's own delay, 300 ms
    window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
    qputenv("LUMARO_TIMER_SCALE", scale);
    // The delete ends within the delay, so its progress window never appears.
    EXPECT_FALSE(watch.shown);
    EXPECT_EQ(addresses(), 22);
    EXPECT_EQ(window->lvListView->rows(), 2);
    EXPECT_EQ(stored(2), u"none"_s);
    EXPECT_EQ(stored(5), u"False|5|<null>|<null>|<null>|<null>"_s);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A quick delete that fails says so over the main window (its own never showed) and keeps every address.
TEST_F(RecordTest, AQuickDeleteThatFailsKeepsEveryAddressAndNamesIt) {
    listFiveAddresses(*window, path);
    {
        db::Connection c(basCommon::MakeConnectString(path));
        // The trigger aborts deleting address 3, so the delete of addresses 2 to 4 fails.
        c.execute(u"CREATE TRIGGER keep_three BEFORE DELETE ON ADDRESS WHEN OLD.ADDRESS_NO = 3 "
                  u"BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    }
    window->lvListView->selectRange(1, 0, 3, 0);
    messages.answer(forms::Answer::Yes);
    // Ok is queued for the failure message, which comes after the confirmation box.
    messages.answer(forms::Answer::Ok);
    DeleteWatch watch;
    const QByteArray scale = qgetenv("LUMARO_TIMER_SCALE");
    qputenv("LUMARO_TIMER_SCALE", "1");
    window->menuItem(u"mnuEditDeleteRecord"_s)->trigger();
    qputenv("LUMARO_TIMER_SCALE", scale);
    EXPECT_FALSE(watch.shown);
    ASSERT_EQ(messages.texts().size(), 2);
    // The message names the address that could not be deleted.
    EXPECT_TRUE(messages.texts()[1].startsWith(u"削除できませんでした\nADDRESS_NO 3: "_s)) << messages.texts()[1].toStdString();
    // 55 means all five addresses remain in both tables, including the two deleted before the
    // failure.
    EXPECT_EQ(addresses(), 55);
    EXPECT_EQ(window->lvListView->rows(), 5);
    // The selection stays on rows 1 to 3, so the same delete can be tried again.
    EXPECT_EQ(window->lvListView->selectedRows(), (QList<int>{1, 2, 3}));  // to try again
}

}  // namespace
