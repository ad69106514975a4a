/*
 * Tests forms::KeyPreview, which passes each key press in its window to a handler together with
 * the focused widget, and discards the key when the handler returns true. The fixture builds a
 * window with two line edits. Its handler records every call in seen and discards clipboard keys
 * only when the focused widget is named "tree". The tests send real key clicks through QTest, then
 * check the edits' text, the clipboard, any triggered shortcut and the recorded calls, including
 * after the preview or its window is deleted.
 */
#include "platform/forms/KeyPreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A window with two line edits; its key preview discards the clipboard keys in the one named "tree",
// as the main window does for its tree.
class KeyPreviewTest : public ::testing::Test {
protected:
    // The window owns both edits as their parent, so they go with the fixture.
    QWidget window;
    QLineEdit* tree = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    // Lets the tests check how many handler calls each key click makes, and which focus each call
    // saw.
    QList<QPair<int, QWidget*>> seen;  // key and focus, per handler call
    // A QPointer, so tests that delete the preview, or its window, can see it become null instead
    // of holding a dangling pointer.
    QPointer<forms::KeyPreview> preview;

    void SetUp() override {
        tree->setObjectName(u"tree"_s);
        other->setObjectName(u"Other"_s);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tree);
        layout->addWidget(other);
        // The rule goes by object name at the time of the key, so renaming any widget to "tree"
        // makes its clipboard keys discarded (the shortcut test relies on this).
        preview = new forms::KeyPreview(&window, [this](QKeyEvent* key, QWidget* focus) {
            seen.append({key->key(), focus});
            return focus && focus->objectName() == u"tree" && forms::isClipboardKey(key);
        });
        window.show();
        window.activateWindow();
        // Key clicks and focus are checked against an active window; the assert stops the test if
        // the window never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A known clipboard text makes both a paste and an overwriting copy visible.
        QApplication::clipboard()->setText(u"clip"_s);
    }

    // Selects the whole text, so a cut or copy takes all of it and a paste replaces it.
    void focusWith(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->setText(text);
        edit->selectAll();
    }
};

// In "tree" the three clipboard keys change neither the text nor the clipboard. In "other" they
// work as usual.
TEST_F(KeyPreviewTest, DiscardsClipboardKeysOnlyWhereTheHandlerSaysSo) {
    focusWith(tree, u"abc"_s);
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tree->text(), u"abc"_s);  // no paste
    QTest::keyClick(tree, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(tree->text(), u"abc"_s);  // no cut
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"clip"_s);  // no copy
    // Moves the cursor to the end without a selection, so the typed "c" appends ("abc" becomes
    // "abcc") instead of replacing the selection.
    tree->end(false);
    QTest::keyClick(tree, Qt::Key_C);
    EXPECT_EQ(tree->text(), u"abcc"_s);  // a plain key still types

    focusWith(other, u"xyz"_s);
    QTest::keyClick(other, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"xyz"_s);
    QTest::keyClick(other, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(other->text(), QString());
    // Resets the clipboard after the cut put "xyz" there, so the paste shows "clip".
    QApplication::clipboard()->setText(u"clip"_s);
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->text(), u"clip"_s);
}

// A click with Ctrl reaches the handler as two calls, the Control key and then C, each with the
// focused edit.
TEST_F(KeyPreviewTest, HandlerSeesEachKeyOnceWithTheFocus) {
    focusWith(other, u"x"_s);
    seen.clear();
    QTest::keyClick(other, Qt::Key_A);
    // Return is ignored by the line edit and goes on to the window: still one call.
    QTest::keyClick(other, Qt::Key_Return);
    QTest::keyClick(other, Qt::Key_C, Qt::ControlModifier);
    const QList<QPair<int, QWidget*>> expected{{Qt::Key_A, other},
                                               {Qt::Key_Return, other},
                                               {Qt::Key_Control, other},
                                               {Qt::Key_C, other}};
    EXPECT_EQ(seen, expected);

    focusWith(tree, u"x"_s);
    seen.clear();
    // Discarding a key does not hide it from the handler: both Control and V are still recorded.
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);  // discarded
    EXPECT_EQ(seen, (QList<QPair<int, QWidget*>>{{Qt::Key_Control, tree}, {Qt::Key_V, tree}}));
}

// A key sent straight to the window is still reported with the widget that has focus, not with the
// window.
TEST_F(KeyPreviewTest, SeesKeysSentToTheWindowItself) {
    focusWith(other, u"x"_s);
    seen.clear();
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(seen, (QList<QPair<int, QWidget*>>{{Qt::Key_F5, other}}));
}

// A Ctrl+C shortcut on the window fires while the focused button has another name. It stays at one
// trigger once the button is named "tree", because a discarded key reaches no shortcut either.
TEST_F(KeyPreviewTest, DiscardedKeyTriggersNoShortcutEither) {
    auto* button = new QPushButton(u"tree"_s, &window);
    window.layout()->addWidget(button);
    int copies = 0;
    auto* copy = new QAction(&window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    window.addAction(copy);
    QObject::connect(copy, &QAction::triggered, [&] { ++copies; });

    button->setObjectName(u"Button"_s);
    button->show();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);

    button->setObjectName(u"tree"_s);
    QTest::keyClick(button, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
}

// The second window has no preview, so its "tree" edit pastes normally and the handler is never
// called.
TEST_F(KeyPreviewTest, IgnoresOtherWindows) {
    QWidget second;
    auto* edit = new QLineEdit(&second);
    edit->setObjectName(u"tree"_s);
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    edit->setFocus();
    seen.clear();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(edit->text(), u"clip"_s);
}

// Once the preview is deleted, Ctrl+V in "tree" pastes over the selected "abc", giving "clip".
TEST_F(KeyPreviewTest, GoesWithItsWindowAndStopsWhenDeleted) {
    delete preview.data();
    focusWith(tree, u"abc"_s);
    seen.clear();
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(tree->text(), u"clip"_s);

    // The preview is parented to window2 and deleted with it. A key typed afterwards then simply
    // appends, giving "clipa".
    auto* window2 = new QWidget;
    QPointer<forms::KeyPreview> owned = new forms::KeyPreview(window2, [](QKeyEvent*, QWidget*) { return true; });
    delete window2;
    EXPECT_TRUE(owned.isNull());
    QTest::keyClick(tree, Qt::Key_A);  // no handler of a deleted window runs
    EXPECT_EQ(tree->text(), u"clipa"_s);
}

// The handler deletes its own preview during its first call. The second key is not seen, and since
// the handler returned false, both keys type ("xab").
TEST_F(KeyPreviewTest, HandlerMayDeleteThePreview) {
    int calls = 0;
    QPointer<forms::KeyPreview> once = new forms::KeyPreview(&window, [&](QKeyEvent*, QWidget*) {
        ++calls;
        delete once.data();
        return false;
    });
    focusWith(other, u"x"_s);
    other->end(false);
    QTest::keyClick(other, Qt::Key_A);
    QTest::keyClick(other, Qt::Key_B);
    EXPECT_TRUE(once.isNull());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(other->text(), u"xab"_s);
}

// Only plain Ctrl with C, V or X counts (the keypad flag is allowed). Extra Shift or Alt, Alt
// alone, no modifier, another letter or Ctrl+Insert do not.
TEST(KeyPreview, IsClipboardKey) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier, true},
        {Qt::Key_X, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_C, Qt::AltModifier, false},
        {Qt::Key_C, Qt::NoModifier, false},
        {Qt::Key_Z, Qt::ControlModifier, false},
        {Qt::Key_Insert, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers);
        // Prints the key code and the modifier bits, so a failing row can be told apart.
        EXPECT_EQ(forms::isClipboardKey(&key), c.expected) << c.key << " " << c.modifiers.toInt();
    }
}

}  // namespace
