/*
 * Tests the tree windows' node moves against a real C_FOLDER table, along with the shared
 * treewindow routines: layout, the clipboard key rule, toolbar buttons by key and the root node.
 * MoveTree keeps the table and the tree in step, so each move can be checked in both. Drags are
 * driven through the tracker that attachNodeMoves returns.
 */
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "windowparts/NodeMove.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const treedrag::TreeTable kTable{u"C_FOLDER"_s, u"P_C_FOLDER_NO"_s, u"C_FOLDER_NO"_s};

// A tree window over C_FOLDER: 1 A > 2 B > (3 X [item], 6 C), 4 A, 5 B; each node also a row.
struct MoveTree {
    MoveTree() {
        // Each MoveTree gets a fresh book in a temporary directory, so no case sees another case's
        // moves.
        c = db::Connection(testing_books::makeBook(dir, u"t.lmdb"_s, {}));
        tree = new tree::TreeView(&window);
        tree->resize(300, 400);
        tree::Node* root = tree->addNode(nullptr, u"0"_s, u"root"_s, QString());
        tree::TreeView::setValue(root, u"0"_s);
        const struct {
            int no, parent;
            const char16_t* name;
            char kind;
        } rows[] = {{1, 0, u"A", 'F'}, {2, 1, u"B", 'F'}, {3, 2, u"X", 'C'}, {6, 2, u"C", 'F'}, {4, 0, u"A", 'F'}, {5, 0, u"B", 'F'}};
        for (const auto& r : rows) {
            const bool folder = r.kind == 'F';
            c.execute(u"INSERT INTO C_FOLDER VALUES (?, ?, ?, ?, ?)"_s,
                      {r.no, r.parent, QString(QLatin1Char(r.kind)), QString::fromUtf16(r.name), folder ? 0 : 9});
            tree::Node* n = tree->addNode(tree->node(QString::number(r.parent)), QString::number(r.no),
                                          QString::fromUtf16(r.name), QString());
            tree::TreeView::setValue(n, folder ? u"0"_s : u"9"_s);
        }
        tree->expandAll();
        window.show();
        drag = treewindow::attachNodeMoves(&window, tree, c, kTable);
    }
    tree::Node* node(int key) const { return tree->node(QString::number(key)); }
    int parentRow(int no) { return c.scalar(u"SELECT P_C_FOLDER_NO FROM C_FOLDER WHERE C_FOLDER_NO = ?"_s, {no}).toInt(); }
    int parentNode(int no) const { return tree::TreeView::key(tree::TreeView::parentNode(node(no))).toInt(); }
    // Drives the tracker directly from one node's centre to another's, without mouse events.
    void dragOnto(int from, int onto) {
        drag->mouseDown(tree->visualItemRect(node(from)).center());
        drag->mouseMove(Qt::LeftButton);
        drag->dragOver(tree->visualItemRect(node(onto)).center());
        drag->dragDrop();
    }

    QTemporaryDir dir;
    db::Connection c;
    QWidget window;
    tree::TreeView* tree = nullptr;
    TreeDragDrop* drag = nullptr;
};

TEST(NodeMove, TheDropRule) {
    // One capture serves all cases; it is cleared for each case after the MoveTree is built.
    forms::ScriptedMessages messages;
    const struct {
        const char* what;
        int from, onto;
        int parentAfter;  // in the table and in the tree
        bool refused;
    } cases[] = {
        {"onto the root", 3, 0, 0, false},
        {"onto a folder elsewhere", 6, 4, 4, false},
        {"onto its own parent again", 3, 2, 2, false},
        {"onto an item: nothing", 6, 3, 2, false},
        {"the root: nothing", 0, 1, -1, false},
        {"into its own subtree", 1, 6, 0, true},
        {"below a folder with its name", 5, 6, 0, true},
        {"onto a node with its name: nothing", 4, 1, 0, false},
    };
    // Moves happen only onto a folder or the root, so 6 onto the item 3 stays under 2. Node 1 onto
    // 6 is refused as its own subtree. 5 "B" onto 6 is refused too, because 6's parent 2 is named
    // "B". 4 "A" onto 1 "A" is dropped silently as the same node. -1 marks the root's case, where
    // only the root's place is checked.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        MoveTree t;
        messages.clear();
        t.dragOnto(k.from, k.onto);
        EXPECT_EQ(messages.texts(), k.refused ? QStringList{u"この場所への移動はできません"_s} : QStringList());
        if (k.parentAfter < 0) {
            EXPECT_EQ(tree::TreeView::parentNode(t.node(0)), nullptr);
            continue;
        }
        EXPECT_EQ(t.parentRow(k.from), k.parentAfter);
        EXPECT_EQ(t.parentNode(k.from), k.parentAfter);
    }
}

TEST(NodeMove, AFailingStatementIsShownAndMovesNothing) {
    forms::ScriptedMessages messages;
    MoveTree t;
    // Dropping the table makes the UPDATE fail. The one message is the general failure report, and
    // node 6 stays under 2 in the tree.
    t.c.execute(u"DROP TABLE C_FOLDER"_s);
    t.dragOnto(6, 4);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(u"異常な状態が発生しました"_s));
    EXPECT_EQ(t.parentNode(6), 2);
}

TEST(TreeWindow, LaysOutTheTreeBelowTheBand) {
    QWidget window;
    auto* band = new QToolBar(&window);
    band->addAction(u"閉じる"_s);
    QWidget* tree = new QWidget(&window);
    // The expected top uses layOut's own rule, so the check holds at any screen resolution.
    for (const int pointSize : {9, 30}) {  // a large font makes the band taller than its least height
        QFont f = window.font();
        f.setPointSize(pointSize);
        band->setFont(f);
        window.resize(500, 400);
        treewindow::layOut(&window, band, tree);
        const int top = std::max(forms::twipsToPixels(treewindow::kBandTwips), band->sizeHint().height());
        EXPECT_EQ(band->geometry(), QRect(0, 0, 500, band->sizeHint().height())) << pointSize;
        EXPECT_EQ(tree->geometry(), QRect(0, top, 500, 400 - top)) << pointSize;
    }
    const QRect kept = tree->geometry();
    window.resize(400, 10);  // too small: the tree keeps its size
    treewindow::layOut(&window, band, tree);
    EXPECT_EQ(tree->geometry(), kept);
}

TEST(TreeWindow, ClipboardKeysDoNotReachTheTree) {
    QWidget window;
    auto* tree = new tree::TreeView(&window);
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    treewindow::installKeyRule(&window, tree);
    window.show();
    window.activateWindow();
    // Shortcuts fire only in the active window, so the check waits for activation before sending
    // keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int pastes = 0;
    // Each widget gets its own Ctrl+V action with a widget-only shortcut, so a paste counts only
    // where the focus is.
    for (QWidget* w : {static_cast<QWidget*>(tree), other}) {
        auto* paste = new QAction(w);
        paste->setShortcut(QKeySequence::Paste);
        paste->setShortcutContext(Qt::WidgetShortcut);
        w->addAction(paste);
        QObject::connect(paste, &QAction::triggered, [&] { ++pastes; });
    }
    tree->setFocus();
    // The window's key rule drops Ctrl+V while the tree has the focus, so the tree's action never
    // fires; the other widget's action does.
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 0);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pastes, 1);
}

TEST(TreeWindow, InitToolBarDisablesTheCommandButtonsByKey) {
    QToolBar bar;
    // Each action carries its key in the "Key" property, as makeToolBar sets it. close and text
    // are not among commandKeys.
    for (const QString& key : {u"addf"_s, u"add"_s, u"del"_s, u"close"_s, u"text"_s}) bar.addAction(key)->setProperty("Key", key);
    treewindow::disableCommands(&bar);
    QStringList enabled;
    for (QAction* a : bar.actions())
        if (a->isEnabled()) enabled << a->property("Key").toString();
    EXPECT_EQ(enabled, (QStringList{u"close"_s, u"text"_s}));
    // Keys that are given replace the default list: only text goes off, and close at index 3 stays
    // on.
    treewindow::disableCommands(&bar, {u"text"_s});
    EXPECT_FALSE(bar.actions().last()->isEnabled());
    EXPECT_TRUE(bar.actions()[3]->isEnabled());
}

TEST(TreeWindow, ToolButtonsAreFoundByKeyAndReportTheirKey) {
    QWidget window;
    const treewindow::ToolButton buttons[] = {
        {u"addf", u"newFolderButton", u"追加", QStyle::SP_FileDialogNewFolder, true},
        {u"close", u"closeButton", u"閉じる", QStyle::SP_DialogCloseButton, false},
    };
    QStringList pressed;
    QToolBar& bar = *treewindow::makeToolBar(&window, buttons, [&](const QString& key) { pressed << key; });
    EXPECT_EQ(bar.objectName(), u"toolBar"_s);
    // The separatorAfter of addf adds a third action after it.
    ASSERT_EQ(bar.actions().size(), 3);  // with the separator
    QAction* close = treewindow::toolButton(&bar, u"close"_s);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->objectName(), u"closeButton"_s);
    EXPECT_EQ(close->text(), u"閉じる"_s);
    EXPECT_EQ(treewindow::toolButton(&bar, u"none"_s), nullptr);
    // Each trigger reports the key its button was made with, in the order pressed.
    close->trigger();
    treewindow::toolButton(&bar, u"addf"_s)->trigger();
    EXPECT_EQ(pressed, (QStringList{u"close"_s, u"addf"_s}));
}

TEST(TreeWindow, RootNodeTakesChildrenAndTheRootColour) {
    tree::TreeView tree;
    tree::Node* root = treewindow::addRootNode(&tree, u"条件設定"_s, u"root"_s);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree::TreeView::key(root), u"0"_s);
    EXPECT_EQ(tree::TreeView::value(root), treewindow::kFolderValue);
    EXPECT_EQ(root->text(0), u"条件設定"_s);
    EXPECT_EQ(root->foreground(0).color(), QColor(200, 160, 50));
    // The root can be found by kRootKey, so other nodes can be added under it by key.
    EXPECT_EQ(tree.node(treewindow::kRootKey), root);
}

}  // namespace
