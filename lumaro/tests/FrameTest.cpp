/*
 * Checks the main window's frame on the fixture's `window`: its first size and place, menus,
 * toolbar, minimum size, splitter bounds, closing, stored position, keyboard routing and help.
 * Sizes are written in twips, as the "Lumaro"/"Settings" values hold them, and turned into pixels
 * through `px`. The answers to questions, file choices and opened addresses come from the
 * fixture's `messages`, `dialogs` and `shell`, scripted before the command that asks for them. Two
 * checks need a real window manager. A plain test starts a private display and runs the matching
 * `DISABLED_` test inside it, passing only when that inner run passes.
 */
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/Settings.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/grid/FlexGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QKeySequence>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sqlite3.h>
#include <QLayout>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Turns a designed size in twips into the pixels that widget geometry reports. Results are
// rounded, which is why some comparisons below allow one pixel.
int px(double twips) { return forms::twipsToPixels(twips); }

using FrameTest = MainWindowTest;

// The width is the toolbar's preferred width, capped at the available width. The centre may be off
// by one pixel because an odd leftover cannot be split evenly. Horizontal centring and the hidden
// extension button are checked only when the window is narrower than the screen, since only then
// does the whole toolbar fit.
TEST_F(FrameTest, FirstStart) {
    // The designed size, widened so that the whole toolbar shows (as far as the screen allows), in the
    // middle of the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int toolbarWidth = window->tbToolBar->sizeHint().width();
    // The toolbar must be wider than the designed 6500 twips, so that the widening rule, not the
    // designed width, is what sets the window's width.
    EXPECT_GT(toolbarWidth, px(6500));
    EXPECT_EQ(window->width(), std::min(toolbarWidth, area.width()));
    EXPECT_EQ(window->height(), px(6500));
    EXPECT_TRUE(area.contains(window->geometry()));
    EXPECT_LE(std::abs(window->geometry().center().y() - area.center().y()), 1);
    if (window->width() < area.width()) {
        EXPECT_LE(std::abs(window->geometry().center().x() - area.center().x()), 1);
        // Qt's toolbar extension button shows only when some actions do not fit. Finding it
        // visible means buttons are hidden behind it.
        const auto* more = window->tbToolBar->findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
        ASSERT_TRUE(more);
        EXPECT_FALSE(more->isVisible()) << "the toolbar's last buttons are behind its extension button";
    }
    // The splitter position is read in twips.
    EXPECT_EQ(window->splitterPosition(), 2640);
    EXPECT_EQ(window->windowTitle(), u"Lumaro"_s);
    EXPECT_EQ(window->lblTitle[0]->text(), u" ﾂﾘｰ ﾋﾞｭｰ:"_s);
    EXPECT_EQ(window->lblTitle[1]->text(), u" ﾘｽﾄ ﾋﾞｭｰ:"_s);
    // The first start creates the base database and the html work directory under the temporary
    // home.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(u"lumaro/base.mdb"_s)));
    EXPECT_TRUE(QFileInfo(home.filePath(u"lumaro/work/html"_s)).isDir());
    ASSERT_TRUE(program::BaseConn);
    EXPECT_FALSE(bookOpen());
}

// The captions are compared exactly, including their half-width katakana and mnemonics.
TEST_F(FrameTest, MenusAndToolbar) {
    QStringList menus;
    for (QAction* a : window->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{u"ﾌｧｲﾙ(&F)"_s, u"編集(&E)"_s, u"ｺﾝﾃﾝﾂ作成(&C)"_s, u"送信(&S)"_s, u"設定(&T)"_s,
                                  u"ﾍﾙﾌﾟ(&H)"_s}));
    EXPECT_EQ(window->menuItem(u"mnuEditUpdateSelectCond"_s)->text(), u"抽出条件の削除(&S)..."_s);
    EXPECT_EQ(window->menuItem(u"mnuSendDoc"_s)->text(), u"プリント(&P)..."_s);

    QStringList keys, tips;
    for (QAction* a : window->tbToolBar->actions()) {
        if (a->isSeparator()) {
            keys << u"|"_s;
            continue;
        }
        // Each toolbar action carries its key in the dynamic "Key" property. Separators are
        // written as "|" so that the grouping is checked as well as the order.
        keys << a->property("Key").toString();
        tips << a->toolTip();
    }
    EXPECT_EQ(keys.join(u' '), u"Open LastOpen | AddRecord UpdateRecord DeleteRecord | AddFolder UpdateFolder "
                                u"DeleteFolder | AddSelect UpdateSelect | Content Replace | Search | SendMail SendFax "
                                u"PrintDoc"_s);
    EXPECT_EQ(tips.front(), u"データベースを開く"_s);
    EXPECT_EQ(tips.back(), u"ドキュメントプリント"_s);
    EXPECT_EQ(window->toolButton(u"SendMail"_s)->text(), u"ﾒｰﾙ"_s);
}

// Two actions clash when their captions have the same mnemonic at the same level. Captions in
// different menus may share a letter.
TEST_F(FrameTest, EachMnemonicReachesOneCommand) {
    // Per level, the menu bar and each menu: every caption has a half-width letter or digit as its
    // mnemonic, and no two share one.
    const auto mnemonics = [](const QList<QAction*>& actions, const QString& level) {
        QMap<QString, QString> seen;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            // `QKeySequence::mnemonic` gives "Alt+X" for the character after '&'. The pattern then
            // admits only one ASCII capital or digit, so a full-width character or a caption
            // without '&' fails.
            const QString key = QKeySequence::mnemonic(a->text()).toString();
            const QRegularExpression halfWidth(u"^Alt\\+[A-Z0-9]$"_s);
            EXPECT_TRUE(halfWidth.match(key).hasMatch()) << level.toStdString() << ": " << a->text().toStdString();
            EXPECT_FALSE(seen.contains(key)) << level.toStdString() << ": " << a->text().toStdString() << " and "
                                             << seen.value(key).toStdString();
            // The first caption seen for a key is kept, so a failure names both captions in the
            // clash.
            seen.insert(key, a->text());
        }
    };
    mnemonics(window->menuBar()->actions(), u"menu bar"_s);
    // Every top-level action must open a menu. The count ties this test to the six captions listed
    // in `MenusAndToolbar`.
    int menus = 0;
    for (QAction* a : window->menuBar()->actions()) {
        ASSERT_TRUE(a->menu()) << a->text().toStdString();
        mnemonics(a->menu()->actions(), a->text());
        ++menus;
    }
    EXPECT_EQ(menus, 6);
}

// The fixture starts with no book open, as `FirstStart` asserts.
TEST_F(FrameTest, WithoutABookOnlyTheBookFreeCommandsAreEnabled) {
    const QString enabled[] = {u"mnuToolMakeDatabase"_s, u"mnuFileOpenDatabase"_s, u"mnuFileBeforeDatabase"_s,
                               u"mnuFileQuit"_s,         u"mnuEnvSetenv"_s,        u"mnuEnvMailAccount"_s,
                               u"mnuEnvFax"_s,           u"mnuHelpAbout"_s,        u"mnuHelpApp"_s};
    for (const QString& name : enabled) EXPECT_TRUE(window->menuItem(name)->isEnabled()) << name.toStdString();
    const QString disabled[] = {u"mnuFileCloseDatabase"_s, u"mnuEditAddRecord"_s, u"mnuEditUpdateRecord"_s,
                                u"mnuEditSearch"_s,        u"mnuSendMail"_s,      u"mnuEnvPassword"_s,
                                u"mnuEnvDispField"_s,      u"mnuToolDbMerge"_s};
    for (const QString& name : disabled) EXPECT_FALSE(window->menuItem(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(window->toolButton(u"Open"_s)->isEnabled());
    EXPECT_TRUE(window->toolButton(u"LastOpen"_s)->isEnabled());
    EXPECT_FALSE(window->toolButton(u"Search"_s)->isEnabled());
    EXPECT_FALSE(window->toolButton(u"UpdateRecord"_s)->isEnabled());
}

TEST_F(FrameTest, ToolbarButtonsFitIconAndCaptionAtAnyFontSize) {
    // Both the toolbar and each button get the font. The layout is then activated so that button
    // sizes are recomputed before they are measured.
    for (const int points : {10, 24}) {
        SCOPED_TRACE(points);
        const QFont font(u"VL Gothic"_s, points);
        window->tbToolBar->setFont(font);
        for (QToolButton* b : window->tbToolBar->findChildren<QToolButton*>()) b->setFont(font);
        window->tbToolBar->layout()->activate();
        QCoreApplication::processEvents();
        int checked = 0;
        for (QToolButton* b : window->tbToolBar->findChildren<QToolButton*>()) {
            if (!b->defaultAction() || !b->isVisible()) continue;  // the overflow arrow, buttons past the edge
            const QFontMetrics metrics(b->font());
            // A button must hold its icon plus one line of caption in height, and the whole
            // caption in width.
            EXPECT_GE(b->height(), b->iconSize().height() + metrics.height()) << b->text().toStdString();
            EXPECT_GE(b->width(), metrics.horizontalAdvance(b->text())) << b->text().toStdString();
            ++checked;
        }
        // At least one button is measured, so the check cannot pass by skipping every button.
        EXPECT_GT(checked, 0);
        // The toolbar must not be shorter than its own size hint, or its buttons would be clipped.
        EXPECT_GE(window->tbToolBar->height(), window->tbToolBar->sizeHint().height());
    }
}

// The minimum is 6000 × 6000 twips. The dimension asked for above the minimum is kept as asked:
// the height of 8000 in the first resize, and the width of 9000 in the second.
TEST_F(FrameTest, TheWindowKeepsItsMinimumSize) {
    window->resize(px(3000), px(8000));
    EXPECT_EQ(window->width(), px(6000));
    EXPECT_EQ(window->height(), px(8000));
    window->resize(px(9000), px(2000));
    EXPECT_EQ(window->height(), px(6000));
}

// Dragging the splitter shows `picSplitter` as the moving bar. The bar stays 500 twips inside
// either edge, and both panes keep at least 1500 twips. Releasing the mouse hides the bar and
// places the list 40 twips past the new position.
TEST_F(FrameTest, TheSplitterStaysInItsBounds) {
    QWidget* grab = window->imgSplitter;
    const double width = forms::pixelsToTwips(window->centralWidget()->width());
    QTest::mousePress(grab, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_TRUE(window->picSplitter->isVisible());
    // The move is built by hand with the left button held and sent straight to the grab widget, as
    // during a drag. Its x lies 50 pixels left of the grab widget's parent's left edge.
    QMouseEvent farLeft(QEvent::MouseMove, QPointF(-grab->x() - 50, 5), grab->mapToGlobal(QPointF(-grab->x() - 50, 5)),
                        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grab, &farLeft);
    EXPECT_EQ(window->picSplitter->x(), px(500));
    EXPECT_EQ(window->splitterPosition(), 1500);
    EXPECT_EQ(window->tvTreeView->width(), px(1500));
    // `width` is in twips, so this point is 1000 twips past the right edge.
    const double right = width + 1000;  // far past the right edge
    QMouseEvent farRight(QEvent::MouseMove, QPointF(px(right), 5), grab->mapToGlobal(QPointF(px(right), 5)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grab, &farRight);
    EXPECT_NEAR(window->picSplitter->x(), px(width - 500), 1);
    // Position width − 1500 leaves exactly the list's minimum of 1500 twips.
    EXPECT_NEAR(window->splitterPosition(), width - 1500, 0.001);
    QTest::mouseRelease(window->imgSplitter, Qt::LeftButton, {}, QPoint(1, 5));
    EXPECT_FALSE(window->picSplitter->isVisible());
    EXPECT_NEAR(window->lvListView->x(), px(width - 1500 + 40), 1);
}

TEST_F(FrameTest, NoToTheClosingQuestionKeepsTheProgramRunning) {
    // With the answer No, `close` is refused, the question is asked once, and the window and base
    // connection stay.
    messages.answer(forms::Answer::No);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.texts(), QStringList{u"Lumaroを終了します。よろしいですか"_s});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(program::BaseConn);
}

TEST_F(FrameTest, QuittingStoresThePosition) {
    // The place stored is the frame's (the offscreen platform frames a shown window too).
    forms::setFrameGeometry(window.get(), QRect(px(1200), px(900), px(7000), px(6600)), forms::frameMargins(window.get()));
    messages.answer(forms::Answer::Yes);
    window->menuItem(u"mnuFileQuit"_s)->trigger();
    EXPECT_FALSE(window->isVisible());
    // Quitting drops the base connection, yet the stored settings can still be read through
    // `forms::getSetting`.
    EXPECT_FALSE(program::BaseConn);
    const struct {
        QString key;
        int twips;
    } stored[] = {{u"MainLeft"_s, 1200}, {u"MainTop"_s, 900}, {u"MainWidth"_s, 7000}, {u"MainHeight"_s, 6600}};
    for (const auto& s : stored)
        EXPECT_NEAR(forms::getSetting(u"Lumaro"_s, u"Settings"_s, s.key).toDouble(), s.twips, 20) << s.key.toStdString();

    // The next start comes back there.
    frmMain again;
    // A second window loaded with an empty argument reads the stored values that were just
    // written.
    again.Load(QString());
    EXPECT_NEAR(again.geometry().x(), px(1200), 1);
    EXPECT_NEAR(again.geometry().width(), px(7000), 1);
    messages.answer(forms::Answer::Yes);
    again.close();
}

// The stored left edge lies 50 pixels before the screen's right edge, and the stored width is 300
// pixels wider than the screen. Loading must pull the window fully onto the screen: width capped
// at the screen's width, top and height as stored.
TEST_F(FrameTest, AStoredPositionOffThisScreenComesBackOntoIt) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored where a larger screen was: right of this one and wider than it.
    const struct {
        const char16_t* key;
        double twips;
    } stored[] = {{u"MainLeft", forms::pixelsToTwips(screen.right() - 50)},
                  {u"MainTop", 600},
                  {u"MainWidth", forms::pixelsToTwips(screen.width() + 300)},
                  {u"MainHeight", 6500}};
    for (const auto& s : stored)
        forms::saveSetting(u"Lumaro"_s, u"Settings"_s, QString::fromUtf16(s.key), QString::number(s.twips));
    frmMain again;
    again.Load(QString());
    EXPECT_TRUE(screen.contains(again.geometry())) << again.geometry().x() << "," << again.geometry().width();
    EXPECT_EQ(again.geometry().width(), screen.width());
    EXPECT_EQ(again.geometry().y(), px(600));
    EXPECT_EQ(again.geometry().height(), px(6500));
}

// Under a window manager the stored place is the frame's: a window stored at the screen's top left shows its
// title bar there, on the work area, and quitting stores the same place again (no creep by a title bar).
TEST_F(FrameTest, UnderAWindowManagerThePlaceIsTheFrames) {
    // Without a window manager the check cannot run, and it is skipped with the reason given.
    if (const QString why = formstesting::PrivateDisplay::windowManagerMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The named test carries the `DISABLED_` prefix, so an ordinary run never starts it. It runs
    // only here, inside the private display.
    const auto run = formstesting::PrivateDisplay::runTests(u"FrameTest.DISABLED_TheTitleBarStaysOnTheScreen"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(FrameTest, DISABLED_TheTitleBarStaysOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString keys[] = {u"MainLeft"_s, u"MainTop"_s, u"MainWidth"_s, u"MainHeight"_s};
    // The left and top are the work area's corner, converted to twips, so that the frame should
    // land exactly on the corner.
    const double twips[] = {forms::pixelsToTwips(area.left()), forms::pixelsToTwips(area.top()), 7500, 7000};
    for (int i = 0; i < 4; ++i) forms::saveSetting(u"Lumaro"_s, u"Settings"_s, keys[i], QString::number(twips[i]));
    frmMain again;
    again.Load(QString());
    again.show();
    ASSERT_TRUE(formstesting::waitUntilManaged(again.winId()));
    // This gives the window manager time to move the window before the frame is read.
    QTest::qWait(200);  // the window manager's move, if any
    const QRect frame = formstesting::frameOnScreen(again.winId());
    EXPECT_TRUE(area.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
    EXPECT_NEAR(frame.top(), area.top(), 1);
    // The client area starting below the frame's top shows that a title bar sits above it.
    EXPECT_GT(again.geometry().top(), frame.top());  // a title bar above the client area
    EXPECT_NEAR(frame.width(), px(7500), 1);
    messages.answer(forms::Answer::Yes);
    again.close();
    // Closing must store the same values that were loaded. A title-bar offset added on each run
    // would fail this within 20 twips.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(forms::getSetting(u"Lumaro"_s, u"Settings"_s, keys[i]).toDouble(), twips[i], 20) << keys[i].toStdString();
}

// The last book left a log behind whose check lasts (a crash with a large book open): the check's progress
// shows while the window is not yet shown, and the window then comes up at its stored place.
TEST_F(FrameTest, UnderAWindowManagerTheWindowIsAtItsPlaceAfterTheStartsCheck) {
    if (const QString why = formstesting::PrivateDisplay::windowManagerMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const auto run = formstesting::PrivateDisplay::runTests(u"FrameTest.DISABLED_TheWindowComesUpAtItsPlaceAfterTheCheck"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// A book of rows enough that the engine's check of it lasts well past the progress's 0.3 s, with commits
// left in its log as a killed program leaves them: the book and its log copied while their writer is open.
void makeBookWithLeftLog(const QString& source, const QString& book) {
    // The book is written through SQLite directly, not through the program's connection.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
    // Each statement must succeed. A failed `ASSERT` returns from this helper only, so the caller
    // wraps the call in `ASSERT_NO_FATAL_FAILURE`.
    const auto run = [db](const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
    run("PRAGMA journal_mode=WAL");
    // With automatic checkpoints off, later commits stay in the -wal file instead of being folded
    // into the book.
    run("PRAGMA wal_autocheckpoint=0");
    run("CREATE TABLE T (N INTEGER PRIMARY KEY, A TEXT, B TEXT)");
    run("CREATE INDEX TA ON T (A)");
    run("CREATE INDEX TB ON T (B)");
    // 200000 rows with two indexes make the book large enough that checking it takes a while.
    run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO T SELECT i, '名前' || (i * 7919 % 1000003), '住所' || (i * 104729 % 1000003) FROM n");
    // The truncating checkpoint moves the bulk insert into the main file and empties the log. Only
    // the updates that follow stay in it: 20 commits, each touching the 200 rows whose N ends in
    // 007.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
    for (int i = 1; i <= 20; ++i) run("UPDATE T SET A = A || '変' WHERE N % 1000 = 7");
    // Both files are copied while the connection is still open. Closing the last SQLite connection
    // checkpoints the log and removes it, which would leave nothing to check.
    for (const QString& suffix : {QString(), u"-wal"_s}) ASSERT_TRUE(QFile::copy(source + suffix, book + suffix));
    sqlite3_close(db);
}

TEST_F(FrameTest, DISABLED_TheWindowComesUpAtItsPlaceAfterTheCheck) {
    const QString book = home.filePath(u"large.lmdb"_s);
    ASSERT_NO_FATAL_FAILURE(makeBookWithLeftLog(home.filePath(u"writer.lmdb"_s), book));
    // Storing the book as the last opened file makes this start, given no argument, take it up.
    program::BaseConn->execute(u"UPDATE SETENV SET LAST_OPENFILE = ? WHERE ENV_CODE = '00000000'"_s, {book});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString keys[] = {u"MainLeft"_s, u"MainTop"_s, u"MainWidth"_s, u"MainHeight"_s};
    // The window is stored 120 pixels right of and 90 pixels below the work area's corner, so that
    // a correct placement cannot coincide with a default one.
    const double twips[] = {forms::pixelsToTwips(area.left() + 120), forms::pixelsToTwips(area.top() + 90), 7500, 6000};
    for (int i = 0; i < 4; ++i) forms::saveSetting(u"Lumaro"_s, u"Settings"_s, keys[i], QString::number(twips[i]));
    bool progressShown = false;
    QTimer watch;
    // The timer polls every 20 ms for a visible `leftLogProgress` window. It can fire only while
    // `Load` lets events be processed.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"leftLogProgress"_s && w->isVisible()) progressShown = true;
    });
    watch.start(20);
    frmMain again;
    again.Load(QString());
    watch.stop();
    EXPECT_TRUE(progressShown) << "the check was over before its progress could show";
    // The -wal file being gone shows that the left commits were folded into the book during the
    // start.
    EXPECT_FALSE(QFileInfo::exists(book + u"-wal"_s)) << "the left log was not folded";
    again.show();
    ASSERT_TRUE(formstesting::waitUntilManaged(again.winId()));
    QTest::qWait(200);  // the window manager's move, if any
    const QRect frame = formstesting::frameOnScreen(again.winId());
    // The frame must land on the stored place even though the window was shown only after the long
    // check.
    EXPECT_NEAR(frame.left(), area.left() + 120, 1) << frame.x() << ',' << frame.y();
    EXPECT_NEAR(frame.top(), area.top() + 90, 1) << frame.x() << ',' << frame.y();
    EXPECT_NEAR(frame.width(), px(7500), 1);
    messages.answer(forms::Answer::Yes);
    again.close();
}

TEST_F(FrameTest, AMinimizedWindowKeepsTheStoredPosition) {
    // A stored left of 1234 is compared as a string after closing: closing while minimized must
    // not overwrite it.
    forms::saveSetting(u"Lumaro"_s, u"Settings"_s, u"MainLeft"_s, u"1234"_s);
    window->showMinimized();
    messages.answer(forms::Answer::Yes);
    window->close();
    EXPECT_EQ(forms::getSetting(u"Lumaro"_s, u"Settings"_s, u"MainLeft"_s), u"1234"_s);
}

TEST_F(FrameTest, ClipboardKeysNeverReachTheTree) {
    // Counts key presses that reach the watched widget's filter, excluding the Control key's own
    // press.
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // The modifier's own press is no key of interest here.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() != Qt::Key_Control) ++keys;
            return false;
        }
    };
    Counter tree, grid;
    window->tvTreeView->installEventFilter(&tree);
    window->lvListView->installEventFilter(&grid);
    // The window must be active for `setFocus` to make the tree the focus widget.
    QApplication::setActiveWindow(window.get());
    window->tvTreeView->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->tvTreeView);
    QTest::keyClick(window->tvTreeView, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(window->tvTreeView, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+C and Ctrl+V never reach the tree, while Down does, so the tree itself still receives
    // keys. In the grid, Ctrl+C does arrive.
    EXPECT_EQ(tree.keys, 0);
    QTest::keyClick(window->tvTreeView, Qt::Key_Down);
    EXPECT_EQ(tree.keys, 1);
    window->lvListView->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->lvListView);
    QTest::keyClick(window->lvListView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(grid.keys, 1);
}

TEST_F(FrameTest, ToolbarButtonsAnswerTheKeyboardAndAClickLeavesTheListItsKeys) {
    QApplication::setActiveWindow(window.get());
    QWidget* open = window->tbToolBar->widgetForAction(window->toolButton(u"Open"_s));
    QWidget* search = window->tbToolBar->widgetForAction(window->toolButton(u"Search"_s));  // off without a book
    window->lvListView->setFocus();
    // The click raises one file request, and the focus stays in the list, so clicking a toolbar
    // button does not take the list's keyboard focus.
    QTest::mouseClick(open, Qt::LeftButton);  // the file dialog is cancelled
    EXPECT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(QApplication::focusWidget(), window->lvListView);

    window->tvTreeView->setFocus();
    // One Backtab from the tree enters the toolbar buttons, which sit at the end of the focus
    // chain.
    QTest::keyClick(window->tvTreeView, Qt::Key_Backtab);  // the buttons close the round, after the panes
    QList<QWidget*> reached;
    // The walk stops on coming back to the tree, or after 30 steps so that a chain that never
    // returns still ends. Open must be reachable, and the disabled Search must not be.
    for (int i = 0; i < 30 && QApplication::focusWidget() != window->tvTreeView; ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    EXPECT_TRUE(reached.contains(open));
    EXPECT_FALSE(reached.contains(search));

    open->setFocus(Qt::TabFocusReason);
    // Return on the focused Open button raises a second file request.
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_EQ(dialogs.fileRequests().size(), 2);
}

TEST_F(FrameTest, AboutAndHelp) {
    QStringList texts;
    // The script records the dialog's title followed by the text of each label, and accepts the
    // dialog.
    dialogs.onModal([&](QDialog* d) {
        texts << d->windowTitle();
        for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
        d->accept();
    });
    window->menuItem(u"mnuHelpAbout"_s)->trigger();
    // Only the first four texts are compared: the title, then three labels.
    EXPECT_EQ(texts.mid(0, 4), (QStringList{u"バージョン情報"_s, u"Lumaro"_s, u"Version 1.01"_s, u"2004-09-08 Build"_s}));
    window->menuItem(u"mnuHelpApp"_s)->trigger();
    ASSERT_EQ(shell.opened().size(), 1);
    // The help opens one address ending in the help index path, and shows no message.
    EXPECT_TRUE(shell.opened().front().toString().endsWith(u"/lumaro/help/basic/index.html"_s));
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(FrameTest, HelpWithoutABrowserSaysSoWithTheAddress) {
    // The `HelpServer` setting is placed before the help path in the address.
    forms::saveSetting(u"Lumaro"_s, u"Settings"_s, u"HelpServer"_s, u"https://help.example.jp"_s);
    shell.failOpening(true);
    window->menuItem(u"mnuHelpApp"_s)->trigger();
    // When the shell cannot open the address, the message gives the full address, so that the user
    // can open it by hand.
    EXPECT_EQ(messages.texts(),
              QStringList{u"ブラウザを起動できませんでした\nhttps://help.example.jp/lumaro/help/basic/index.html"_s});
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().front().icon, forms::Icon::Exclamation);
}

}  // namespace
