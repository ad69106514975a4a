/*
 * Exercises in-place cell editing in FlexGrid: opening an editor by double-click, F2 or typing,
 * ending it with Enter, Escape or finishEdit, and the handlers that may refuse or reshape an edit.
 * Each test starts from the fixture's two-row, three-column grid, shown and focused, with a
 * Recorder noting every handler call as "name row,col". Tests that assign their own handlers
 * replace the Recorder's, so those handlers call events->note themselves to keep the log in the
 * same format. Most steps drain the event loop after a key or click before checking the grid's
 * state.
 */
#include "platform/grid/tests/GridFixture.h"

#include "platform/forms/TextLimit.h"

#include <QLineEdit>

namespace {

using grid::FlexGrid;
using namespace gridtest;

class Editing : public ::testing::Test {
protected:
    FlexGrid g;
    std::unique_ptr<Recorder> events;

    void SetUp() override {
        g.setCols(3);
        g.addItem(u"山田\t太郎\t東京"_s);
        g.addItem(u"佐藤\t花子\t大阪"_s);
        showGrid(g);
        g.setFocus();
        // The Recorder is made last, so rows added and the grid being shown leave nothing in its
        // log.
        events = std::make_unique<Recorder>(g);
    }

    // Null both when no editor is open and when the open editor is not a QLineEdit.
    QLineEdit* lineEditor() const { return qobject_cast<QLineEdit*>(g.editWindow()); }

    void doubleClick(int row, int col) {
        // The events are drained so that anything the grid does in response from the event loop
        // has happened before a test looks for the editor.
        gridtest::doubleClick(g.viewport(), centre(g, row, col));
        QCoreApplication::processEvents();
    }

    // Enter commits once the editor has seen the key, from the event loop.
    void commit(QLineEdit* edit) {
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

// Each case says which handler, if any, refuses, what is typed, what the cell must hold afterwards
// and the exact handler sequence expected. Keeping the same text still calls afterEdit but reports
// no cellChanged, while emptying the cell does report one.
TEST_F(Editing, TheHandlersDecideWhetherTheTextIsStored) {
    const struct {
        const char* name;
        bool refuseBefore;
        bool refuseValidate;
        QString typed;
        QString result;
        QStringList log;
    } cases[] = {
        {"accepted", false, false, u"新宿"_s, u"新宿"_s,
         {u"beforeEdit 1,2"_s, u"startEdit 1,2"_s, u"validateEdit 1,2 新宿"_s, u"afterEdit 1,2"_s,
          u"cellChanged 1,2"_s}},
        {"unchanged text", false, false, u"大阪"_s, u"大阪"_s,
         {u"beforeEdit 1,2"_s, u"startEdit 1,2"_s, u"validateEdit 1,2 大阪"_s, u"afterEdit 1,2"_s}},
        {"emptied", false, false, u""_s, u""_s,
         {u"beforeEdit 1,2"_s, u"startEdit 1,2"_s, u"validateEdit 1,2 "_s, u"afterEdit 1,2"_s,
          u"cellChanged 1,2"_s}},
        {"refused on validate", false, true, u"新宿"_s, u"大阪"_s,
         {u"beforeEdit 1,2"_s, u"startEdit 1,2"_s, u"validateEdit 1,2 新宿"_s}},
        {"refused before opening", true, false, u""_s, u"大阪"_s, {u"beforeEdit 1,2"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from 大阪 with an empty log, so one case's edit or events cannot leak
        // into the next.
        g.setTextMatrix(1, 2, u"大阪"_s);
        events->take();
        QString textWhenValidating;
        QString textAfter;
        // Starting from a non-null pointer means the null check below can only pass if afterEdit
        // really ran and saw no editor.
        QWidget* editorAfter = &g;
        g.beforeEdit = [&](int r, int col, bool* cancel) {
            events->note("beforeEdit", r, col);
            *cancel = c.refuseBefore;
        };
        g.validateEdit = [&](int r, int col, const QString& text, bool* cancel) {
            events->note("validateEdit", r, col);
            // Adds the text to the entry just noted, giving the same "validateEdit 1,2 新宿" form
            // the Recorder writes.
            events->log.last() += u' ' + text;
            textWhenValidating = g.textMatrix(r, col);
            *cancel = c.refuseValidate;
        };
        g.afterEdit = [&](int r, int col) {
            events->note("afterEdit", r, col);
            textAfter = g.textMatrix(r, col);
            editorAfter = g.editWindow();
        };

        doubleClick(1, 2);
        if (c.refuseBefore) {
            EXPECT_EQ(g.editWindow(), nullptr);
            EXPECT_EQ(g.viewport()->findChild<QLineEdit*>(), nullptr);
        } else {
            QLineEdit* edit = lineEditor();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), u"大阪"_s);
            edit->setText(c.typed);
            commit(edit);
            EXPECT_EQ(g.editWindow(), nullptr);  // refused or not, the editor closes
            EXPECT_EQ(textWhenValidating, u"大阪"_s);  // asked before the text changes
            if (!c.refuseValidate) {
                EXPECT_EQ(textAfter, c.result);
                EXPECT_EQ(editorAfter, nullptr);  // afterEdit comes once the editor is gone
            }
        }
        EXPECT_EQ(g.textMatrix(1, 2), c.result);
        EXPECT_EQ(events->only(u"dblClick"_s), QStringList{u"dblClick 1,2"_s});
        QStringList edits = events->log;
        // Clicks, the double-click and selection changes come from the mouse rather than the edit,
        // so they are dropped before comparing with the case's log.
        edits.removeIf([](const QString& line) {
            return line.startsWith(u"click"_s) || line.startsWith(u"dblClick"_s) || line == u"selChange"_s;
        });
        EXPECT_EQ(edits, c.log);
    }
}

// validateEdit moves the current row away, which closes the editor while the handler is still
// running. The edit must still store its text and report afterEdit and cellChanged exactly once,
// for the cell that was edited rather than the new current row.
TEST_F(Editing, AValidationThatMovesToAnotherRowStillEndsTheEditOnce) {
    bool closedInside = false;
    g.validateEdit = [&](int r, int col, const QString&, bool*) {
        events->note("validateEdit", r, col);
        g.selectRow(0);  // Qt closes the editor as the current cell moves
        closedInside = g.editWindow() == nullptr;
    };
    doubleClick(1, 1);
    QLineEdit* edit = lineEditor();
    ASSERT_NE(edit, nullptr);
    edit->setText(u"次郎"_s);
    commit(edit);
    ASSERT_TRUE(closedInside);
    EXPECT_EQ(g.textMatrix(1, 1), u"次郎"_s);
    EXPECT_EQ(g.row(), 0);
    EXPECT_EQ(events->only(u"afterEdit"_s), QStringList{u"afterEdit 1,1"_s});
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 1,1"_s});
    // Anything the first edit left queued runs before the second starts, so the second report can
    // be checked on its own.
    QCoreApplication::processEvents();
    doubleClick(0, 2);  // and the next edit reports its own cell only
    ASSERT_NE(lineEditor(), nullptr);
    lineEditor()->setText(u"京都"_s);
    commit(lineEditor());
    EXPECT_EQ(events->only(u"afterEdit"_s), (QStringList{u"afterEdit 1,1"_s, u"afterEdit 0,2"_s}));
}

TEST_F(Editing, EditsFollowTheColumnPosition) {
    // Column positions differ from the model's own column order. textMatrix and cellChanged both
    // use positions, so after this move (0,0) holds 東京's cell.
    g.setColPosition(2, 0);  // 東京 is now in the first position
    doubleClick(0, 0);
    QLineEdit* edit = lineEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), u"東京"_s);
    edit->setText(u"横浜"_s);
    commit(edit);
    EXPECT_EQ(g.textMatrix(0, 0), u"横浜"_s);
    EXPECT_EQ(events->only(u"cellChanged"_s), QStringList{u"cellChanged 0,0"_s});
}

// Escape discards the typed text without consulting validateEdit or afterEdit.
TEST_F(Editing, EscapeLeavesTheTextWithoutAsking) {
    doubleClick(0, 1);
    QLineEdit* edit = lineEditor();
    ASSERT_NE(edit, nullptr);
    edit->setText(u"次郎"_s);
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.editWindow(), nullptr);
    EXPECT_EQ(g.textMatrix(0, 1), u"太郎"_s);
    EXPECT_EQ(events->only(u"validateEdit"_s), QStringList());
    EXPECT_EQ(events->only(u"afterEdit"_s), QStringList());
}

// A printable key on the grid opens the editor with that character replacing the cell's text.
// After 次 then 郎 the caret sits at 2, the end. Each key raises changeEdit once, so the count is 2.
TEST_F(Editing, TypingStartsTheEditorWithTheTypedText) {
    g.setCurrentIndex(indexAt(g, 0, 1));
    events->take();
    type(&g, u"次"_s);
    QLineEdit* edit = lineEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(g.editText(), u"次"_s);
    type(edit, u"郎"_s);
    EXPECT_EQ(g.editText(), u"次郎"_s);
    EXPECT_EQ(g.editSelStart(), 2);
    EXPECT_EQ(events->only(u"startEdit"_s), QStringList{u"startEdit 0,1"_s});
    EXPECT_EQ(events->only(u"changeEdit"_s).size(), 2);  // each typed key, not the text the grid put in
    commit(edit);
    EXPECT_EQ(g.textMatrix(0, 1), u"次郎"_s);
}

// Text that the grid loads into the editor is not a user change, so changeEdit stays silent.
TEST_F(Editing, F2OpensTheEditorOnTheCurrentCell) {
    g.setCurrentIndex(indexAt(g, 1, 0));
    QTest::keyClick(&g, Qt::Key_F2);
    ASSERT_NE(lineEditor(), nullptr);
    EXPECT_EQ(g.editText(), u"佐藤"_s);
    EXPECT_EQ(events->only(u"changeEdit"_s), QStringList());
}

TEST_F(Editing, AColumnsEditorTakesTheCharactersAskedAndStoresWhatItShows) {
    // The limit applies to column 1 only. Pasting six characters keeps four, and the four shown
    // are what gets stored. An editor for column 2 reports 0, meaning no limit.
    g.setColMaxLength(1, 4);
    doubleClick(0, 1);
    ASSERT_NE(lineEditor(), nullptr);
    EXPECT_EQ(forms::lengthLimit(lineEditor()), 4);
    lineEditor()->selectAll();
    lineEditor()->insert(u"一二三四五六"_s);
    EXPECT_EQ(lineEditor()->text(), u"一二三四"_s);
    commit(lineEditor());
    EXPECT_EQ(g.textMatrix(0, 1), u"一二三四"_s);
    doubleClick(0, 2);  // another column: no limit
    ASSERT_NE(lineEditor(), nullptr);
    EXPECT_EQ(forms::lengthLimit(lineEditor()), 0);
}

TEST_F(Editing, AColumnMadeReadOnlyOpensNoEditor) {
    // Column 1 (太郎) moves to position 2, and setColEditable takes a position, so it is 太郎's column
    // that becomes read-only. Double-click, F2 and typing must each fail to open an editor, and
    // none of them reaches beforeEdit.
    g.setColPosition(1, 2);
    g.setColEditable(2, false);  // 太郎's column, now last
    doubleClick(0, 2);
    g.setCurrentIndex(indexAt(g, 0, 2));
    QTest::keyClick(&g, Qt::Key_F2);
    type(&g, u"x"_s);
    EXPECT_EQ(g.editWindow(), nullptr);
    EXPECT_EQ(events->only(u"beforeEdit"_s), QStringList());
    EXPECT_EQ(g.textMatrix(0, 2), u"太郎"_s);

    doubleClick(0, 1);  // the column now in its old place stays editable
    EXPECT_NE(lineEditor(), nullptr);
}

// keyDownEdit sees every key pressed in the editor, and setting drop swallows that key. A dropped
// Right leaves the caret at 0, and a kept one moves it to 1. A kept letter is inserted before 佐藤.
// A dropped Enter does not commit, so the editor must still be the same widget.
TEST_F(Editing, KeyDownEditCanDropAKey) {
    const struct {
        const char* name;
        Qt::Key key;
        bool drop;
        int caret;
        QString text;
    } cases[] = {
        {"Right dropped", Qt::Key_Right, true, 0, u"佐藤"_s},
        {"Right kept", Qt::Key_Right, false, 1, u"佐藤"_s},
        {"letter dropped", Qt::Key_A, true, 0, u"佐藤"_s},
        {"letter kept", Qt::Key_A, false, 1, u"a佐藤"_s},
        {"Enter dropped", Qt::Key_Return, true, 0, u"佐藤"_s},  // the editor stays open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        g.keyDownEdit = [&](int r, int col, int key, bool* drop) {
            // The key arrives as an int and must equal the Qt::Key value, which the expected
            // string below builds the same way.
            seen.append(QString(QString::number(r) + u',' + QString::number(col) + u' ' + QString::number(key)));
            *drop = key == c.key && c.drop;
        };
        doubleClick(1, 0);
        QLineEdit* edit = lineEditor();
        ASSERT_NE(edit, nullptr);
        edit->setCursorPosition(0);
        QTest::keyClick(edit, c.key);
        QCoreApplication::processEvents();
        ASSERT_EQ(g.editWindow(), edit);
        EXPECT_EQ(g.editSelStart(), c.caret);
        EXPECT_EQ(g.editText(), c.text);
        EXPECT_EQ(seen, QStringList{QString(u"1,0 "_s + QString::number(c.key))});
        // The handler is cleared so that Escape is not dropped and closes the editor before the
        // next case opens its own.
        g.keyDownEdit = nullptr;
        QTest::keyClick(edit, Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_EQ(g.editWindow(), nullptr);
    }
}

TEST_F(Editing, FinishEditStoresTheTextAndClosesTheEditorAsEnterDoes) {
    g.finishEdit();  // no editor: nothing happens
    EXPECT_TRUE(events->take().isEmpty());

    // Ended from inside a key handler, as a window does before opening a modal window of its own.
    g.keyDownEdit = [this](int, int, int key, bool* drop) {
        if (key != Qt::Key_F4) return;
        *drop = true;
        g.finishEdit();
    };
    doubleClick(1, 2);
    QLineEdit* edit = lineEditor();
    ASSERT_NE(edit, nullptr);
    edit->setText(u"新宿"_s);
    events->take();
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_EQ(g.editWindow(), nullptr);
    EXPECT_EQ(g.textMatrix(1, 2), u"新宿"_s);
    EXPECT_EQ(events->take(), (QStringList{u"validateEdit 1,2 新宿"_s, u"afterEdit 1,2"_s, u"cellChanged 1,2"_s}));
    QCoreApplication::processEvents();
    // Draining the loop afterwards must not deliver a second round of reports.
    EXPECT_TRUE(events->take().isEmpty());  // reported once
}

// A save ends the open edit first: it learns whether the text went in, and a refusal the user already saw
// on an earlier Enter does not count against a later edit.
TEST_F(Editing, FinishEditSaysWhetherTheTextWasStored) {
    // finishEdit returns whether the text went in. A refused edit returns false, keeps the old
    // text and still closes the editor.
    EXPECT_TRUE(g.finishEdit());  // nothing open: nothing to lose
    bool refuse = false;
    g.validateEdit = [&](int, int, const QString&, bool* cancel) { *cancel = refuse; };
    const struct {
        const char* name;
        bool refuse;
        QString typed;
        bool stored;
        QString result;
    } cases[] = {{"refused", true, u"長すぎる名前"_s, false, u"大阪"_s}, {"accepted", false, u"新宿"_s, true, u"新宿"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refuse = c.refuse;
        doubleClick(1, 2);
        QLineEdit* edit = lineEditor();
        ASSERT_NE(edit, nullptr);
        edit->setText(c.typed);
        EXPECT_EQ(g.finishEdit(), c.stored);
        EXPECT_EQ(g.editWindow(), nullptr);
        EXPECT_EQ(g.textMatrix(1, 2), c.result);
    }
    // Enter is refused here first. A later accepted edit ended by finishEdit must still return
    // true.
    refuse = true;
    doubleClick(0, 2);
    ASSERT_NE(lineEditor(), nullptr);
    commit(lineEditor());  // refused by Enter
    refuse = false;
    doubleClick(0, 2);
    ASSERT_NE(lineEditor(), nullptr);
    lineEditor()->setText(u"京都"_s);
    EXPECT_TRUE(g.finishEdit());
    EXPECT_EQ(g.textMatrix(0, 2), u"京都"_s);
}

TEST_F(Editing, TheGridClosingWithAnOpenEditorCallsNoHandler) {
    // The grid is made on the heap so it can be deleted while its editor is open. Neither handler
    // may run, even after the queued events are delivered.
    auto* other = new FlexGrid;
    other->setCols(1);
    other->addItem(u"a"_s);
    showGrid(*other);
    bool called = false;
    other->afterEdit = [&](int, int) { called = true; };
    other->validateEdit = [&](int, int, const QString&, bool*) { called = true; };
    other->edit(indexAt(*other, 0, 0));
    ASSERT_NE(other->editWindow(), nullptr);
    delete other;
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}  // namespace
