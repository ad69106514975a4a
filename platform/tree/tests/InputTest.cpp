/*
 * Tests how a shown TreeView answers the user: label edits through startLabelEdit and the
 * labelEdited handler, clicks, keyboard moves and drag ends reported through nodeClicked, and
 * moves, focus changes and keys that must leave the selection and the window's keys alone. Most
 * tests use the UserInput fixture, which shows the SmallTree with root expanded and records each
 * nodeClicked node in order. LabelEdit builds a fresh SmallTree for each case instead. Input goes
 * through QTest or treetesting::sendMouse to the viewport, and processEvents is called wherever an
 * editor's commit or close only arrives after the key has been handled.
 */
#include "platform/tree/tests/SmallTree.h"

#include "platform/forms/TextLimit.h"
#include "platform/tree/DragTracker.h"
#include "platform/tree/testing/MouseDrag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using tree::Node;
using tree::TreeView;

// Mixes SmallTree into the gtest fixture, so view, n() and the icons are members of each test.
class UserInput : public ::testing::Test, public SmallTree {
protected:
    // Every node nodeClicked reported, in order; tests compare the whole list, so both a missing
    // and a doubled report fail.
    QList<Node*> clicked;

    void SetUp() override {
        // Tall enough that the viewport has empty space below the last shown row, which
        // ClickingANodeReportsIt and ADragReportsTheNodeItLeavesChosen click into.
        view.resize(240, 320);
        // Root expanded makes a, b and c shown rows; a and b stay collapsed unless a test expands
        // them.
        n(u"root"_s)->setExpanded(true);
        // The view is the context object, so the connection dies with the view before clicked
        // goes.
        QObject::connect(&view, &TreeView::nodeClicked, &view, [this](Node* node) { clicked.append(node); });
        view.show();
        // Until the window is exposed, visualItemRect and mouse positions have no real geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // The label editor is looked for as a QLineEdit child of the viewport; nullptr when none was
    // opened.
    QLineEdit* editor() const { return view.viewport()->findChild<QLineEdit*>(); }
    // Centre of the node's row in viewport coordinates, the point the tests click.
    QPoint centre(const QString& key) const { return view.visualItemRect(n(key)).center(); }
};

// One labelEdited call as the handler saw it; textWhenAsked is the node's text at that moment,
// which shows whether the handler runs before the text changes.
struct Edited {
    Node* node = nullptr;
    QString newText;
    QString textWhenAsked;
};

// Each case types a text, answers the handler with cancel, and expects a1's text afterwards:
// cancel keeps 東京, and an empty text is taken like any other.
TEST(LabelEdit, CommitsOrKeepsTheOldTextAsTheHandlerSays) {
    const struct {
        const char* name;
        QString typed;
        bool cancel;
        QString result;
    } cases[] = {
        {"accepted", u"東京支店"_s, false, u"東京支店"_s},
        {"cancelled", u"東京支店"_s, true, u"東京"_s},
        {"unchanged", u"東京"_s, false, u"東京"_s},
        {"emptied", u""_s, false, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for every case, so an earlier commit cannot change a1's starting text.
        SmallTree t;
        // a is expanded so a1 is a shown row the editor can open over.
        t.n(u"a"_s)->setExpanded(true);
        t.n(u"root"_s)->setExpanded(true);
        t.view.resize(240, 320);
        t.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.view));
        QList<Edited> asked;
        // The handler records the call and answers through the cancel pointer with the case's
        // choice.
        QObject::connect(&t.view, &TreeView::labelEdited, &t.view,
                         [&](Node* node, const QString& newText, bool* cancel) {
                             asked.append({node, newText, TreeView::text(node)});
                             *cancel = c.cancel;
                         });

        t.view.startLabelEdit(t.n(u"a1"_s));
        auto* edit = t.view.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), u"東京"_s);
        edit->setText(c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits after the editor has seen the key

        // Return asks the handler exactly once, also when the text is unchanged.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().node, t.n(u"a1"_s));
        EXPECT_EQ(asked.first().newText, c.typed);
        EXPECT_EQ(asked.first().textWhenAsked, u"東京"_s);  // asked before the text changes
        EXPECT_EQ(TreeView::text(t.n(u"a1"_s)), c.result);
        // Editing the label never changes the node's key.
        EXPECT_EQ(TreeView::key(t.n(u"a1"_s)), u"a1"_s);
    }
}

// Escape closes the editor without calling labelEdited, so c keeps 個人 though 別名 was typed.
TEST_F(UserInput, EscapeEndsTheEditWithoutAsking) {
    int asked = 0;
    QObject::connect(&view, &TreeView::labelEdited, &view, [&asked] { ++asked; });
    view.startLabelEdit(n(u"c"_s));
    ASSERT_NE(editor(), nullptr);
    editor()->setText(u"別名"_s);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(TreeView::text(n(u"c"_s)), u"個人"_s);
}

// F2 and a double-click must open no editor; only startLabelEdit does, and it leaves the item
// flags without ItemIsEditable before and after.
TEST_F(UserInput, NodesAreEditableOnlyThroughStartLabelEdit) {
    // Checks visibility rather than existence, since a closed editor may still be a child of the
    // viewport.
    const auto noEditor = [this] {
        QCoreApplication::processEvents();
        const QList<QLineEdit*> editors = view.viewport()->findChildren<QLineEdit*>();
        for (QLineEdit* e : editors) EXPECT_FALSE(e->isVisible());
    };
    view.selectNode(n(u"c"_s));
    QTest::keyClick(&view, Qt::Key_F2);
    noEditor();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre(u"c"_s));
    noEditor();

    view.startLabelEdit(n(u"c"_s));
    ASSERT_NE(editor(), nullptr);
    EXPECT_FALSE(n(u"c"_s)->flags().testFlag(Qt::ItemIsEditable));  // only while the editor opened
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(n(u"c"_s)->flags().testFlag(Qt::ItemIsEditable));
}

// A click reports its node once, clicking the same node again reports it again, and a click on
// empty space reports nothing.
TEST_F(UserInput, ClickingANodeReportsIt) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(u"b"_s));
    EXPECT_EQ(clicked, QList<Node*>{n(u"b"_s)});  // once, though the press also made it current
    EXPECT_EQ(view.selectedNode(), n(u"b"_s));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(u"b"_s));
    EXPECT_EQ(clicked, (QList<Node*>{n(u"b"_s), n(u"b"_s)}));  // again on the same node

    const QRect last = view.visualItemRect(n(u"s"_s));
    // Twenty pixels below the last row lands on no node.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_EQ(clicked.size(), 2);  // below the nodes
}

// The drop callback moves the node itself, as a caller would; the test then checks the report
// order around that move.
TEST_F(UserInput, ADragReportsTheNodeItLeavesChosen) {
    n(u"a"_s)->setExpanded(true);
    QList<QPair<Node*, Node*>> drops;
    tree::DragTracker drag(&view, [&](Node* dragged, Node* target) {
        drops.append(qMakePair(dragged, target));
        view.moveNode(dragged, target);
    });
    // Makes c current first, so the drag's press really changes the chosen node, then forgets that
    // click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre(u"c"_s));
    clicked.clear();
    // The press chooses a2 and no click comes; the end of the drag reports it, once, after the drop.
    treetesting::dragWithMouse(&view, n(u"a2"_s), n(u"b"_s));
    EXPECT_EQ(drops, (QList<QPair<Node*, Node*>>{{n(u"a2"_s), n(u"b"_s)}}));
    EXPECT_EQ(view.selectedNode(), n(u"a2"_s));
    // The drag's end reports a2 exactly once and leaves it selected.
    EXPECT_EQ(clicked, QList<Node*>{n(u"a2"_s)});
    // Dropped on no node: nothing moves, and the node chosen by the press is reported all the same.
    const QRect last = view.visualItemRect(n(u"s"_s));
    // A hand-made drag from a1 to empty space, because dragWithMouse only drags between nodes.
    treetesting::sendMouse(&view, QEvent::MouseButtonPress, centre(u"a1"_s), Qt::LeftButton);
    treetesting::sendMouse(&view, QEvent::MouseMove, QPoint(last.center().x(), last.bottom() + 20), Qt::LeftButton);
    treetesting::sendMouse(&view, QEvent::MouseButtonRelease, QPoint(last.center().x(), last.bottom() + 20), Qt::NoButton);
    // The drop callback is not called for a drop on no node, yet a1, chosen by the press, is still
    // reported.
    EXPECT_EQ(drops.size(), 1);
    EXPECT_EQ(clicked, (QList<Node*>{n(u"a2"_s), n(u"a1"_s)}));
}

// Both currentItemChanged and itemSelectionChanged are counted; a move must emit neither, and a1
// must end up current and the only selected item.
TEST_F(UserInput, AMoveLeavesTheCurrentNodeAndTellsNoListener) {
    n(u"a"_s)->setExpanded(true);
    view.selectNode(n(u"a1"_s));
    int changes = 0;
    QObject::connect(&view, &QTreeWidget::currentItemChanged, &view, [&] { ++changes; });
    QObject::connect(&view, &QTreeWidget::itemSelectionChanged, &view, [&] { ++changes; });
    view.moveNode(n(u"a1"_s), n(u"b1"_s));  // Qt makes a2 current while a1 is out of the tree
    view.moveNode(n(u"a"_s), n(u"c"_s));    // an ancestor of nothing chosen
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view.currentItem(), n(u"a1"_s));
    EXPECT_EQ(view.selectedItems(), QList<QTreeWidgetItem*>{n(u"a1"_s)});
}

// The wide string is one character outside the Basic Multilingual Plane, two UTF-16 units in a
// QString; a limit of 5 keeps 5 such characters, 10 units, so the limit counts characters. A limit
// of 0 keeps all 8.
TEST_F(UserInput, TheLabelEditorTakesTheCharactersAsked) {
    const QString wide = u"\U00020BB7"_s;
    for (const int limit : {0, 5}) {
        view.startLabelEdit(n(u"c"_s), limit);
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(forms::lengthLimit(editor()), limit);
        editor()->setText(wide.repeated(8));
        EXPECT_EQ(editor()->text(), wide.repeated(limit ? limit : 8));
        QTest::keyClick(editor(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the next edit's box is new
    }
}

// Up and Down report the node they reach, as a click would; a move that goes nowhere reports
// nothing.
TEST_F(UserInput, MovingByKeyboardCountsAsAClick) {
    view.selectNode(n(u"a"_s));
    view.setFocus();
    EXPECT_TRUE(clicked.isEmpty());  // a caller's selection is no click

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(clicked, QList<Node*>{n(u"b"_s)});  // a is collapsed
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(clicked, (QList<Node*>{n(u"b"_s), n(u"a"_s)}));

    view.selectNode(n(u"s"_s));
    // s has no node below it, so clicked stays at 2 entries.
    QTest::keyClick(&view, Qt::Key_Down);  // already the last node
    EXPECT_EQ(clicked.size(), 2);
}

// The handler selects s from inside nodeClicked; that selection must not report s, so clicked
// holds only b while s ends current and selected.
TEST_F(UserInput, AHandlerThatSelectsAnotherNodeGetsOneCall) {
    QObject::connect(&view, &TreeView::nodeClicked, &view, [this] { view.selectNode(n(u"s"_s)); });
    view.selectNode(n(u"a"_s));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(clicked, QList<Node*>{n(u"b"_s)});
    EXPECT_EQ(view.currentItem(), n(u"s"_s));
    EXPECT_EQ(TreeView::key(view.selectedNode()), u"s"_s);
}

// Nothing drawn as chosen: no selected node and no current one (the delegate marks the current row too).
bool showsNothingChosen(const TreeView& view) {
    // Both checks are needed: a current index is drawn as chosen even with an empty selection.
    return view.selectionModel()->selectedIndexes().isEmpty() && !view.currentIndex().isValid();
}

// Focus gained by Tab, window activation or any other reason must not make a node current; Down
// then still reaches the first node, and an existing current node survives a later focus.
TEST_F(UserInput, TheFocusAloneMakesNoNodeCurrent) {
    view.activateWindow();
    // Window activation is awaited so the focus calls below really give the view focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.clearFocus();
    view.clearNodes();  // as a window refills its tree
    Node* x = view.addNode(nullptr, u"x"_s, u"x"_s, QString());
    view.addNode(nullptr, u"y"_s, u"y"_s, QString());
    // Each reason is tried from an unfocused view with nothing current.
    for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        view.setFocus(reason);
        ASSERT_TRUE(view.hasFocus());
        EXPECT_TRUE(showsNothingChosen(view)) << reason;
        view.clearFocus();
    }
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Down);  // the keyboard still reaches the first node
    EXPECT_EQ(clicked, QList<Node*>{x});
    EXPECT_EQ(view.selectedNode(), x);

    view.clearFocus();
    view.setFocus(Qt::TabFocusReason);  // a current node stays as it was
    EXPECT_EQ(view.currentItem(), x);

    // selectNode(nullptr) clears the current node too, so a new Tab focus again shows nothing
    // chosen.
    view.selectNode(nullptr);
    view.clearFocus();
    view.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(showsNothingChosen(view));
}

// The tree's key handling must not swallow the keys it leaves alone (Enter for a default button).
class KeyRecorder : public QWidget {
public:
    // Keys that reached the window, in arrival order.
    QList<int> keys;

protected:
    // Only keys the tree left unaccepted propagate up to this parent widget.
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// Down is the tree's own key and moves to node 2 without reaching the window; Return is not, and
// must arrive there.
TEST(TreeKeys, KeysTheTreeIgnoresReachItsWindow) {
    KeyRecorder window;
    auto* view = new TreeView(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    view->addNode(nullptr, u"1"_s, u"一"_s, u""_s);
    view->addNode(nullptr, u"2"_s, u"二"_s, u""_s);
    view->addNode(nullptr, u"3"_s, u"三"_s, u""_s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Node 1 is chosen so Down has somewhere to go.
    view->selectNode(view->node(u"1"_s));

    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(window.keys, QList<int>{Qt::Key_Return});
    EXPECT_EQ(view->selectedNode(), view->node(u"2"_s));
}

}  // namespace
