/*
 * Tests reachByKeyboard on a toolbar that was made before the dialog's other controls. Tab reaches
 * its enabled buttons after those controls. Space, Return and keypad Enter press the focused
 * button without reaching the default button. A click runs the action while the focus stays where
 * it was. A button added after the call takes part as well. The fixture records each action's text
 * in `pressed`, and "OK" when the default button is clicked.
 */
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/testing/KeyboardRound.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A dialog whose toolbar is made before its other controls (as the tree windows make theirs), with a
// default button that a stray Return would press.
class ToolBarKeysTest : public ::testing::Test {
protected:
    QDialog window;
    // Members are initialised in declaration order, so the toolbar and its buttons exist before
    // the edit and the button: the creation order this test is about.
    QToolBar* bar = new QToolBar(&window);
    QAction* first = bar->addAction(u"first"_s);
    QAction* off = bar->addAction(u"off"_s);
    QAction* last = bar->addAction(u"last"_s);
    QLineEdit* edit = new QLineEdit(&window);
    QPushButton* defaultButton = new QPushButton(u"OK"_s, &window);
    QStringList pressed;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        // setMenuBar places the toolbar above the layout's other widgets.
        layout->setMenuBar(bar);
        layout->addWidget(edit);
        layout->addWidget(defaultButton);
        defaultButton->setDefault(true);
        // The disabled action must be skipped in the Tab round.
        off->setEnabled(false);
        for (QAction* a : {first, off, last})
            QObject::connect(a, &QAction::triggered, &window, [this, a] { pressed << a->text(); });
        QObject::connect(defaultButton, &QPushButton::clicked, &window, [this] { pressed << u"OK"_s; });
        // Called last, once the layout, the disabled state and the connections are in place.
        forms::reachByKeyboard(bar);
    }

    void open() {
        window.show();
        window.activateWindow();
        // Focus and key checks need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The button that the toolbar made for the action.
    QWidget* button(QAction* a) const { return bar->widgetForAction(a); }
};

TEST_F(ToolBarKeysTest, TabReachesTheEnabledButtonsAfterTheOtherControls) {
    open();
    EXPECT_EQ(QApplication::focusWidget(), edit);  // the opening focus is not taken by the toolbar
    // tabRound, starting from the edit, lists the widgets that Tab visits; "off" is absent because
    // it is disabled.
    EXPECT_EQ(formstesting::tabRound(edit), (QList<QWidget*>{defaultButton, button(first), button(last)}));
}

TEST_F(ToolBarKeysTest, SpaceReturnAndEnterPressTheFocusedButton) {
    open();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        pressed.clear();
        // Focus is given with the Tab reason, as a user reaching the button by keyboard would give
        // it.
        button(last)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button(last), k.key, k.mods);
        EXPECT_EQ(pressed, QStringList{u"last"_s}) << k.key;  // the default button stays unpressed
    }
}

TEST_F(ToolBarKeysTest, AClickRunsTheCommandWithoutTakingTheFocus) {
    open();
    edit->setFocus();
    QTest::mouseClick(button(first), Qt::LeftButton);
    EXPECT_EQ(pressed, QStringList{u"first"_s});
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(ToolBarKeysTest, AButtonAddedLaterTakesPartToo) {
    // Added after reachByKeyboard ran in SetUp, but before the window shows.
    QAction* later = bar->addAction(u"later"_s);
    QObject::connect(later, &QAction::triggered, &window, [this] { pressed << u"later"_s; });
    open();
    EXPECT_EQ(formstesting::tabRound(edit), (QList<QWidget*>{defaultButton, button(first), button(last), button(later)}));
    QTest::keyClick(button(later), Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{u"later"_s});
}

}  // namespace
