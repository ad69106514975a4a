// Windows placed under a real window manager (openbox on a display of the test's own), which frames them
// with a title bar and borders: each window is placed by its frame, the frame on the screen's work area.
#include "platform/forms/AreaBeside.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using formstesting::PrivateDisplay;

namespace {

QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The frame the window manager put the shown window in, once it manages it.
QRect managedFrame(QWidget* window) {
    EXPECT_TRUE(formstesting::waitUntilManaged(window->winId())) << window->windowTitle().toStdString();
    return formstesting::frameOnScreen(window->winId());
}

std::unique_ptr<QWidget> shown(const QRect& frame) {
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(u"持ち主"_s);
    w->move(frame.topLeft());
    w->resize(frame.size());
    forms::showWindow(w.get(), nullptr);
    return w;
}

// The tests below and those of WindowPlacementTest.cpp, in a process of their own under a window manager.
TEST(WindowFrames, UnderAWindowManager) {
    if (const QString why = PrivateDisplay::windowManagerMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const PrivateDisplay::Run run = PrivateDisplay::runTests(u"WindowFramesUnderWm.*:WindowPlacement.*"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// What a window will be framed in is known before it shows, and is what it gets.
TEST(WindowFramesUnderWm, DISABLED_TheFrameAskedForIsTheFrameGiven) {
    for (const Qt::WindowFlags flags : {Qt::WindowFlags(Qt::Dialog), Qt::WindowFlags(Qt::Window),
                                        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint}) {
        QWidget window(nullptr, flags);
        window.setWindowTitle(u"枠"_s);
        window.resize(200, 100);
        const QMargins asked = forms::askFrameMargins(&window);
        EXPECT_GT(asked.top(), asked.bottom());  // a title bar
        window.show();
        const QRect frame = managedFrame(&window);
        EXPECT_EQ(frame.size(), window.size().grownBy(asked));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == frame; })) << window.frameGeometry().y();
        EXPECT_EQ(forms::frameMargins(&window), asked);
    }
}

// Whatever way a window comes to the screen's edge, its title bar and borders stay on the work area.
TEST(WindowFramesUnderWm, DISABLED_EveryPlacedFrameIsOnTheWorkArea) {
    const QRect area = workArea();
    const auto atTheTop = shown(QRect(area.right() - 250, area.top(), 250, 200));
    const auto inTheMiddle = shown(QRect(area.center() - QPoint(200, 150), QSize(400, 300)));
    const struct {
        const char* name;
        QPoint given;  // (-1, -1): none
        QSize size;
        bool nativeFirst;  // its native window made before it is placed
        QWidget* owner;
        bool centred;
    } cases[] = {
        {"at the top left", area.topLeft(), QSize(300, 200), false, nullptr, false},
        {"made natively first, at the top left", area.topLeft(), QSize(300, 200), true, nullptr, false},
        {"on an owner at the top right", QPoint(-1, -1), QSize(400, 300), false, atTheTop.get(), false},
        {"centred on an owner", QPoint(-1, -1), QSize(300, 200), true, inTheMiddle.get(), true},
        {"larger than the screen", QPoint(-1, -1), area.size() + QSize(100, 100), false, nullptr, false},
        {"given a place below the screen", QPoint(area.left() + 10, area.bottom() - 20), QSize(200, 100), true, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        window.setWindowTitle(QString::fromUtf8(c.name));
        window.resize(c.size);
        if (c.nativeFirst) window.winId();
        if (c.given != QPoint(-1, -1)) window.move(c.given);
        forms::showWindow(&window, c.owner);
        const QRect frame = managedFrame(&window);
        EXPECT_TRUE(area.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        if (c.given == area.topLeft()) {
            EXPECT_EQ(frame.topLeft(), area.topLeft());
        }
        if (c.centred) {
            EXPECT_LE((frame.center() - managedFrame(c.owner).center()).manhattanLength(), 2);
        }
        window.hide();
    }
}

// Another program's window on the area left beside ours, framed as the window manager frames a main
// window, covers none of ours and stays on the work area.
TEST(WindowFramesUnderWm, DISABLED_AnotherWindowBesideOursCoversNoneOfThem) {
    const QRect area = workArea();
    const auto column = shown(QRect(area.right() - 200, area.top() + 10, 200, 300));
    const auto below = shown(QRect(area.right() - 200, area.top() + 400, 200, 100));
    const QRect columnFrame = managedFrame(column.get()), belowFrame = managedFrame(below.get());
    const QRect beside = forms::areaBeside({column.get(), below.get()});
    ASSERT_FALSE(beside.isEmpty());
    QWidget other;  // stands in for the other program's main window, put where its client area is asked to be
    other.setWindowTitle(u"他のプログラム"_s);
    other.winId();
    other.setGeometry(beside);
    other.show();
    const QRect frame = managedFrame(&other);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
    EXPECT_FALSE(frame.intersects(columnFrame));
    EXPECT_FALSE(frame.intersects(belowFrame));
    EXPECT_GE(frame.width() * frame.height(), (area.width() - 220) * area.height() * 9 / 10);  // the room there is
}

}  // namespace
