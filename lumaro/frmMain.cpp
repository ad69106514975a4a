/*
 * Builds and runs the main window. The constructor creates menus, toolbar, the tree and grid panes
 * and the status bar, and registers each command under its menu name in commands_. Load then
 * prepares the base database and its settings row, settles a left-over log and places the window;
 * it starts with no book, or opens the one named on the command line. Pane sizes are kept in twips
 * and turned into pixels by px: SizeControls lays the panes out around the splitter, and the event
 * filter on imgSplitter follows its drag with the grey picSplitter bar. Closing asks first, closes
 * the other windows and stores the window's place.
 */
#include "lumaro/frmMain.h"

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "lumaro/BookOpening.h"
#include "lumaro/Captions.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/forms/KeyPreview.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ScreenFit.h"
#include "platform/forms/Settings.h"
#include "platform/forms/Timers.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/grid/FlexGrid.h"
#include "windowparts/TreeDragDrop.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Minimum width and height of the window, passed to setMinimumSize.
constexpr double kMinimumSize = 6000;      // twips, both ways
constexpr double kSplitterWidth = 40;      // twips between the panes
constexpr double kTitleStripHeight = 300;  // twips

// A window-place setting key, and the twips used when that setting is missing or not a number.
struct StoredPosition {
    const char16_t* key;
    double fallback;
};
// Left, top, width and height, in that order in both restorePosition and savePosition.
const StoredPosition kPosition[] = {{u"MainLeft", 1000}, {u"MainTop", 1000}, {u"MainWidth", 6500}, {u"MainHeight", 6500}};

int px(double twips) { return forms::twipsToPixels(twips); }

}  // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Lumaro"_s);
    setFont(QFont(u"VL Gothic"_s, 10));
    buildMenus();
    buildToolbar();
    buildPanes();
    buildStatusBar();
    TimerForEntry = forms::named(new forms::OneShotTimer(this), u"TimerForEntry"_s);
    TimerForTree = forms::named(new forms::OneShotTimer(this), u"TimerForTree"_s);
    setMinimumSize(px(kMinimumSize), px(kMinimumSize));

    addCommand(u"mnuFileOpenDatabase"_s, [this] { mnuFileOpenDatabase_Click(); });
    addCommand(u"mnuFileCloseDatabase"_s, [this] { mnuFileCloseDatabase_Click(); });
    addCommand(u"mnuFileBeforeDatabase"_s, [this] { mnuFileBeforeDatabase_Click(); });
    addCommand(u"mnuFileQuit"_s, [this] { mnuFileQuit_Click(); });
    addCommand(u"mnuEnvPassword"_s, [this] { mnuEnvPassword_Click(); });
    addCommand(u"mnuEnvSetenv"_s, [this] { mnuEnvSetenv_Click(); });
    addCommand(u"mnuEnvFax"_s, [this] { mnuEnvFax_Click(); });
    addCommand(u"mnuHelpAbout"_s, [this] { mnuHelpAbout_Click(); });
    addCommand(u"mnuHelpApp"_s, [this] { mnuHelpApp_Click(); });
    addCommand(u"mnuEditMakeFolder"_s, [this] { mnuEditMakeFolder_Click(); });
    addCommand(u"mnuEditUpdateFolder"_s, [this] { mnuEditUpdateFolder_Click(); });
    addCommand(u"mnuEditDeleteFolder"_s, [this] { mnuEditDeleteFolder_Click(); });
    addCommand(u"mnuEditAddSelectCond"_s, [this] { mnuEditAddSelectCond_Click(); });
    addCommand(u"mnuToolMakeDatabase"_s, [this] { mnuToolMakeDatabase_Click(); });
    addCommand(u"mnuContentBookbox"_s, [this] { mnuContentBookbox_Click(); });
    addCommand(u"mnuSendBox"_s, [this] { mnuSendBox_Click(); });
    addCommand(u"mnuContentMakeReplace"_s, [this] { mnuContentMakeReplace_Click(); });
    addCommand(u"mnuEditUpdateSelectCond"_s, [this] { mnuEditUpdateSelectCond_Click(); });
    addCommand(u"mnuEditSetMark"_s, [this] { mnuEditSetMark_Click(); });
    addCommand(u"mnuEditDeleteMark"_s, [this] { mnuEditDeleteMark_Click(); });
    addCommand(u"mnuEditAllSetMark"_s, [this] { mnuEditAllSetMark_Click(); });
    addCommand(u"mnuEditAllDeleteMark"_s, [this] { mnuEditAllDeleteMark_Click(); });
    addCommand(u"mnuEditSearch"_s, [this] { mnuEditSearch_Click(); });
    addCommand(u"mnuEditAddRecord"_s, [this] { mnuEditAddRecord_Click(); });
    addCommand(u"mnuEditUpdateRecord"_s, [this] { mnuEditUpdateRecord_Click(); });
    addCommand(u"mnuEditDeleteRecord"_s, [this] { mnuEditDeleteRecord_Click(); });
    addCommand(u"mnuEnvDispField"_s, [this] { mnuEnvDispField_Click(); });
    addCommand(u"mnuEnvMailAccount"_s, [this] { mnuEnvMailAccount_Click(); });
    addCommand(u"mnuToolProject"_s, [this] { mnuToolProject_Click(); });
    addCommand(u"mnuSendMail"_s, [this] { mnuSendMail_Click(); });
    addCommand(u"mnuSendFax"_s, [this] { mnuSendFax_Click(); });
    addCommand(u"mnuSendDoc"_s, [this] { mnuSendDoc_Click(); });
    addCommand(u"mnuFilePrintRecord"_s, [this] { mnuFilePrintRecord_Click(); });
    addCommand(u"mnuFilePrintAddress"_s, [this] { mnuFilePrintAddress_Click(); });
    addCommand(u"mnuFileImport"_s, [this] { mnuFileImport_Click(); });
    addCommand(u"mnuToolDbMerge"_s, [this] { mnuToolDbMerge_Click(); });
    addCommand(u"mnuFileExport"_s, [this] { mnuFileExport_Click(); });
    // The entry timer's timeout refreshes the list, wrapped in runGuarded like the drag-and-drop
    // move and the command-line open.
    connect(TimerForEntry, &forms::OneShotTimer::timeout, this, [this] { runGuarded([this] { RefreshList(); }); });
}

// The grid must let go of the address list before the members go.
frmMain::~frmMain() { lvListView->setDataSource(nullptr); }

// A second command of the same name replaces the first.
void frmMain::addCommand(const QString& name, std::function<void()> handler) { commands_.insert(name, std::move(handler)); }

void frmMain::buildPanes() {
    auto* body = forms::named(new QWidget(this), u"body"_s);
    setCentralWidget(body);

    picTitles = forms::named(new QWidget(body), u"picTitles"_s);
    for (int i = 0; i < 2; ++i) {
        lblTitle[i] = forms::named(new QLabel(picTitles), u"lblTitle%1"_s.arg(i));
        lblTitle[i]->setProperty("Tag", i == 0 ? u"1043"_s : u"1044"_s);
        lblTitle[i]->setFrameShape(QFrame::Panel);
        lblTitle[i]->setFrameShadow(QFrame::Sunken);
    }

    tvTreeView = forms::named(new tree::TreeView(body), u"tvTreeView"_s);
    tvTreeView->setIndentation(px(250));
    tvTreeView->setImage(u"all"_s, style()->standardIcon(QStyle::SP_ComputerIcon));
    tvTreeView->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    tvTreeView->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    tvTreeView->setImage(u"cond"_s, style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(tvTreeView, &tree::TreeView::nodeClicked, this, &frmMain::NodeClick);
    dragDrop_ = new TreeDragDrop(tvTreeView, [this](tree::Node* dragged, tree::Node* target) {
        runGuarded([&] { MoveNode(dragged, target); });
    });

    imgSplitter = forms::named(new QWidget(body), u"imgSplitter"_s);
    imgSplitter->setCursor(Qt::SplitHCursor);
    // The thin strip between the panes is the splitter handle; its mouse events go to eventFilter.
    imgSplitter->installEventFilter(this);

    lvListView = forms::named(new grid::FlexGrid(body), u"lvListView"_s);

    picSplitter = forms::named(new QWidget(body), u"picSplitter"_s);
    picSplitter->setAutoFillBackground(true);
    picSplitter->setPalette(QPalette(QColor(128, 128, 128)));
    // Hidden until a drag starts: it is the grey bar that follows the mouse.
    picSplitter->hide();
}

void frmMain::buildStatusBar() {
    statusBar()->setObjectName(u"sbStatusBar"_s);
    auto* status = forms::named(new QLabel(u"ｽﾃｰﾀｽ"_s), u"sbStatusBar_Status"_s);
    auto* date = forms::named(new QLabel, u"sbStatusBar_Date"_s);
    auto* time = forms::named(new QLabel, u"sbStatusBar_Time"_s);
    statusBar()->addWidget(status, 1);
    statusBar()->addPermanentWidget(date);
    statusBar()->addPermanentWidget(time);
    auto showClock = [date, time] {
        const QDateTime now = QDateTime::currentDateTime();
        date->setText(now.toString(u"yyyy/MM/dd"_s));
        time->setText(now.toString(u"HH:mm"_s));
    };
    // Run once straight away so the labels are not empty for the first second.
    showClock();
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, showClock);
    // Checked every second, though only the minute shows, so a new minute appears within a second.
    clock->start(1000);
}

void frmMain::Load(const QString& commandLine) {
    keyPreview_ = new forms::KeyPreview(this, [this](QKeyEvent* key, QWidget* focus) {
        // The preview picks out clipboard keys pressed while the tree has the focus.
        return focus == tvTreeView && forms::isClipboardKey(key);
    });
    captions::ApplyResourceCaptions(this);
    programfiles::prepare();
    base.ConnectionString = basCommon::MakeConnectString(programfiles::baseDatabasePath());
    SetMenuEnabled(false);
    program::BaseConn = std::make_unique<db::Connection>(base.ConnectionString);
    // Every reader of the settings row expects it; a base database without it gets an empty one.
    program::BaseConn->execute(u"INSERT INTO SETENV (ENV_CODE) SELECT '00000000' "
                               u"WHERE NOT EXISTS (SELECT * FROM SETENV WHERE ENV_CODE = '00000000')"_s);
    // A killed program leaves the last commits of its book in the -wal beside it, until the book is opened
    // again where it was: the file alone, copied or moved first, would lack them (and send again).
    // What it does with the log is told when the book is opened, after any restart.
    bookopening::settleLeftLog(this, lastBook());
    // Placed once the check's progress (if it showed) is gone, just before the window shows.
    restorePosition();
    TimerForEntry->setEnabled(false);
    TimerForTree->setEnabled(false);
    // Starts from the state mnuFileCloseDatabase_Click leaves, with both timers stopped before it
    // and the book connection reset after it.
    mnuFileCloseDatabase_Click();
    program::AddrConn.reset();
    if (!commandLine.isEmpty()) {
        mnuFileCloseDatabase_Click();
        // A book that fails to open is reported as such; the program starts without it.
        runGuarded([&] { OpenDatabase(commandLine); });
    }
}

void frmMain::restorePosition() {
    double v[4];
    bool anyStored = false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = forms::getSetting(u"Lumaro"_s, u"Settings"_s, QString::fromUtf16(kPosition[i].key)).toDouble(&ok);
        if (!ok) v[i] = kPosition[i].fallback;  // missing or not a number
        // One readable value is enough to count as stored, so the first-start widening and
        // centring is skipped even if the other three fell back.
        anyStored = anyStored || ok;
    }
    // With nothing stored this is 1000, 1000, 6500 and 6500 twips, turned into pixels.
    QRect place(px(v[0]), px(v[1]), px(v[2]), px(v[3]));
    if (!anyStored) {
        // First start: the designed size is too narrow for the toolbar at today's font sizes; widened to
        // show it whole, in the middle of the screen rather than in its corner.
        place.setWidth(std::max(place.width(), tbToolBar->sizeHint().width()));
        place.moveCenter(forms::availableScreenArea(place).center());
    }
    // The stored place is the frame's, title bar and borders included, so the title bar stays on the screen.
    // Stored on another screen or at another scaling, it may no longer fit on this one.
    const QMargins margins = forms::askFrameMargins(this);
    // The window's minimum size is grown by the frame, since keepOnScreen works on frame
    // rectangles.
    const QSize minimum = minimumSize().grownBy(margins);
    forms::setFrameGeometry(this, forms::keepOnScreen(place, forms::availableScreenArea(place), minimum), margins);
}

void frmMain::savePosition() {
    // The frame geometry, like restorePosition's input, so a stored place comes back where it was;
    // each value is kept as whole twips.
    const QRect g = frameGeometry();
    const int values[4] = {g.x(), g.y(), g.width(), g.height()};
    for (int i = 0; i < 4; ++i)
        forms::saveSetting(u"Lumaro"_s, u"Settings"_s, QString::fromUtf16(kPosition[i].key),
                           QString::number(qRound(forms::pixelsToTwips(values[i]))));
}

void frmMain::SizeControls(double& x) {
    const double width = forms::pixelsToTwips(centralWidget()->width());
    const double height = forms::pixelsToTwips(centralWidget()->height());
    // x is clamped to 1500 twips from each side; when the width is under 3000, the second clamp
    // wins and x falls below 1500.
    if (x < 1500) x = 1500;
    if (x > width - 1500) x = width - 1500;
    // The clamped value is written back both to the caller's x and to the stored splitter
    // position.
    splitterTwips_ = x;
    const double treeWidth = x;
    const double gridLeft = x + kSplitterWidth;
    // Example at 9000 twips wide with x = 2640: the tree is 2640 wide, the splitter runs from 2640
    // to 2680, and the grid starts at 2680 and is 9000 - 2780 = 6220 wide, leaving 100 free at the
    // right.
    const double gridWidth = width - (treeWidth + 140);
    const double top = kTitleStripHeight;
    const double paneHeight = height - top;
    picTitles->setGeometry(0, 0, px(width), px(kTitleStripHeight));
    lblTitle[0]->setGeometry(0, 0, px(treeWidth), px(kTitleStripHeight));
    // The grid's caption sits 20 twips inside the grid on each side.
    lblTitle[1]->setGeometry(px(gridLeft + 20), 0, px(gridWidth - 40), px(kTitleStripHeight));
    tvTreeView->setGeometry(0, px(top), px(treeWidth), px(paneHeight));
    imgSplitter->setGeometry(px(x), px(top), px(kSplitterWidth), px(paneHeight));
    lvListView->setGeometry(px(gridLeft), px(top), px(gridWidth), px(paneHeight));
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    double x = splitterTwips_;
    // The splitter stays where it was in twips; a narrower window clamps it and the clamped place
    // is kept, so widening again does not move it back.
    SizeControls(x);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imgSplitter) return QMainWindow::eventFilter(watched, event);
    const double width = forms::pixelsToTwips(centralWidget()->width());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The bar is half as wide as the handle and 20 twips shorter, and is raised above the
            // panes.
            picSplitter->setGeometry(imgSplitter->x(), imgSplitter->y(), imgSplitter->width() / 2,
                                     imgSplitter->height() - px(20));
            picSplitter->show();
            picSplitter->raise();
            splitterMoving_ = true;
            // Press, move and release on the handle are consumed; other events pass through.
            return true;
        case QEvent::MouseMove: {
            if (!splitterMoving_) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The mouse x is relative to the handle, which sits at the stored splitter position,
            // so adding that gives the place from the body's left edge.
            double pos = forms::pixelsToTwips(qRound(mouse->position().x())) + splitterTwips_;
            // The bar may go to 500 twips from either side, but SizeControls clamps the panes to
            // 1500.
            if (pos < 500) pos = 500;
            else if (pos > width - 500) pos = width - 500;
            picSplitter->move(px(pos), picSplitter->y());
            // The panes follow during the drag, moving the handle and updating the stored
            // position, which keeps the next mouse x relative to the handle's new place.
            SizeControls(pos);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!splitterMoving_) return false;
            // On release the bar's own place decides, clamped again by SizeControls.
            double pos = forms::pixelsToTwips(picSplitter->x());
            SizeControls(pos);
            picSplitter->hide();
            splitterMoving_ = false;
            return true;
        }
        default:
            return false;
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (forms::msgBox(this, u"Lumaroを終了します。よろしいですか"_s, forms::Buttons::YesNo, forms::Icon::Question) !=
        forms::Answer::Yes) {
        event->ignore();
        return;
    }
    // The base connection is dropped before the other windows are asked to close.
    program::BaseConn.reset();
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Visible top-level windows other than this one close in the reverse of the order the
    // application lists them.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != this && (*it)->isVisible()) (*it)->close();
    // A minimized window's frame is not stored as its place.
    if (!isMinimized()) savePosition();
    event->accept();
}

// Goes through closeEvent, so quitting asks the same question.
void frmMain::mnuFileQuit_Click() { close(); }

