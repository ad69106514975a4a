#include "platform/forms/WindowPlacement.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/tests/ModalHelpers.h"
#include "platform/forms/testing/ScreenFrames.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A shown window's frame. Under a window manager (these tests run under one too: WindowFramesTest.cpp) Qt
// hears of the frame a moment after the window shows: once it has, its frame is the X server's.
QRect frameOf(QWidget* window) {
    const quint64 id = window->winId();
    if (window->isVisible() && formstesting::reportedFrame(id).left() >= 0) {
        EXPECT_TRUE(formstesting::waitUntilManaged(id));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == formstesting::frameOnScreen(id); }));
    }
    return window->frameGeometry();
}

// A shown window that new windows belong to, active as a window the user works in.
std::unique_ptr<QWidget> shownOwner(const QRect& geometry) {
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(geometry);
    owner->show();
    owner->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == owner.get(); }));
    frameOf(owner.get());
    return owner;
}

std::unique_ptr<QDialog> dialogOfSize(int width, int height) {
    auto dialog = std::make_unique<QDialog>();
    dialog->resize(width, height);
    return dialog;
}

// Where a window goes beside others: the largest part of the screen none of them covers.
TEST(WindowPlacement, TheFreeAreaIsTheLargestRectangleBesideTheTakenOnes) {
    const QRect screen(0, 0, 1600, 1000);
    const struct {
        QList<QRect> taken;
        QRect free;
    } cases[] = {
        {{}, screen},
        // A column of tool windows at the right edge: everything left of it.
        {{QRect(1450, 10, 150, 200), QRect(1450, 210, 150, 230), QRect(1500, 440, 100, 45)},
         QRect(0, 0, 1450, 1000)},
        // A window at the top left, wide and low: the full width below it.
        {{QRect(0, 0, 600, 250)}, QRect(0, 250, 1600, 750)},
        // In the middle: the larger side.
        {{QRect(500, 300, 600, 250)}, QRect(0, 550, 1600, 450)},
        {{QRect(0, 0, 1600, 1000)}, QRect()},
        // Outside the screen: nothing taken from it.
        {{QRect(1700, 0, 100, 100)}, screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        EXPECT_EQ(forms::freeArea(screen, c.taken), c.free);
    }
}

TEST(WindowPlacement, AModalWindowOpensCentredOnTheWindowThatOpenedIt) {
    const auto owner = shownOwner(QRect(60, 80, 500, 400));
    const auto dialog = dialogOfSize(200, 100);
    forms::ScriptedDialogs dialogs;
    QPoint centre;
    dialogs.onModal([&](QDialog* d) { centre = frameOf(d).center(); });
    forms::execModal(dialog.get());
    EXPECT_LE((centre - frameOf(owner.get()).center()).manhattanLength(), 2);
}

TEST(WindowPlacement, AWindowCentredOnAnOwnerAtTheEdgeStaysOnTheScreen) {
    const QRect area = screenArea();
    const auto owner = shownOwner(QRect(area.right() - 150, area.bottom() - 120, 200, 150));
    const auto dialog = dialogOfSize(300, 200);
    forms::placeWindow(dialog.get(), owner.get());
    dialog->show();
    EXPECT_TRUE(area.contains(frameOf(dialog.get()))) << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y();
    dialog->hide();
}

TEST(WindowPlacement, AWindowLargerThanTheScreenIsNarrowedOntoIt) {
    const QRect area = screenArea();
    const auto owner = shownOwner(QRect(100, 100, 300, 300));
    const auto window = dialogOfSize(area.width() * 2, area.height() + 50);
    forms::placeWindow(window.get(), owner.get());
    window->show();
    EXPECT_TRUE(area.contains(frameOf(window.get())));
    window->hide();
}

// A window narrower than its title needs opens wide enough to show the whole title, also one of a fixed
// designed size; a wide one keeps its size.
TEST(WindowPlacement, ANarrowWindowIsWidenedForItsTitle) {
    const auto owner = shownOwner(QRect(100, 100, 600, 400));
    const struct {
        const char* name;
        int width;
        bool fixed;
        QString title;
    } cases[] = {
        {"fixed", 120, true, u"作成方法選択"_s},
        {"laid out", 60, false, u"エクスポート対象データ選択"_s},
        {"wide", 500, true, u"作成方法選択"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        dialog.setWindowTitle(c.title);
        if (c.fixed)
            dialog.setFixedSize(c.width, 80);
        else
            dialog.resize(c.width, 80);
        forms::placeWindow(&dialog, owner.get());
        EXPECT_EQ(dialog.width(), std::max(c.width, forms::titleBarWidth(dialog)));
        EXPECT_EQ(dialog.height(), 80);
    }
}

TEST(WindowPlacement, AWindowShownAgainComesBackWhereItWasKeptOnTheScreen) {
    const QRect area = screenArea();
    const auto owner = shownOwner(QRect(100, 100, 300, 300));
    const auto window = dialogOfSize(200, 150);
    forms::showWindow(window.get(), owner.get());
    frameOf(window.get());
    window->move(area.left() + 40, area.top() + 30);  // moved by the user
    const QRect before = frameOf(window.get());
    window->hide();
    forms::showWindow(window.get(), owner.get());  // not centred again
    EXPECT_EQ(frameOf(window.get()), before);

    window->move(area.right() - 50, area.bottom() - 40);  // half off the screen (another screen went away)
    frameOf(window.get());
    window->hide();
    forms::showWindow(window.get(), owner.get());
    EXPECT_TRUE(area.contains(frameOf(window.get())));
    EXPECT_EQ(window->size(), QSize(200, 150));
    window->hide();
}

TEST(WindowPlacement, AWindowGivenAPositionKeepsIt) {
    const auto owner = shownOwner(QRect(300, 300, 300, 300));
    const auto window = dialogOfSize(120, 90);
    window->move(20, 30);
    forms::showWindow(window.get(), owner.get());
    EXPECT_EQ(frameOf(window.get()).topLeft(), QPoint(20, 30));
    window->hide();
}

TEST(WindowPlacement, AnOwnerHiddenForTheWhileStillPlacesTheWindow) {
    const auto owner = shownOwner(QRect(50, 60, 400, 300));
    const QPoint ownerCentre = frameOf(owner.get()).center();
    owner->hide();
    const auto window = dialogOfSize(100, 80);
    forms::showWindow(window.get(), owner.get());
    EXPECT_LE((frameOf(window.get()).center() - ownerCentre).manhattanLength(), 2);
    window->hide();
}

TEST(WindowPlacement, TheOwnerIsActiveAgainAfterAModalWindowCloses) {
    const auto owner = shownOwner(QRect(100, 100, 400, 300));
    const auto outer = dialogOfSize(300, 200);
    const auto inner = dialogOfSize(100, 60);
    forms::ScriptedDialogs dialogs;
    QPoint innerCentre, outerCentre;
    bool outerActiveAfterInner = false;
    dialogs.onModal([&](QDialog* d) {
        outerCentre = frameOf(d).center();
        forms::execModal(inner.get());  // opened from inside the first: it belongs to it
        outerActiveAfterInner = QTest::qWaitFor([&] { return QApplication::activeWindow() == d; });
        d->accept();
    });
    dialogs.onModal([&](QDialog* d) {
        innerCentre = frameOf(d).center();
        d->accept();
    });
    EXPECT_EQ(forms::execModal(outer.get()), QDialog::Accepted);
    EXPECT_LE((innerCentre - outerCentre).manhattanLength(), 2);
    EXPECT_TRUE(outerActiveAfterInner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == owner.get(); }));
}

TEST(WindowPlacement, AMessageBoxOnlyClosesShowsItsTitleAndGivesActivationBack) {
    const auto owner = shownOwner(QRect(100, 100, 400, 300));
    for (const QString& title : {u"Lumaro"_s, u"lm_condedit"_s}) {
        Qt::WindowFlags flags;
        int width = 0;
        QWidget* boxOwner = nullptr;
        const QFontMetrics metrics(QApplication::font());
        const int titleWidth = metrics.horizontalAdvance(title) + 4 * metrics.height();
        whenModalShows<QMessageBox>([&](QMessageBox* box) {
            flags = box->windowFlags();
            // Under a busy window manager the box may first be told a size it asked for earlier: its width
            // is the one it settles at.
            (void)QTest::qWaitFor([&] { return box->width() >= titleWidth; }, 2000);
            width = box->width();
            boxOwner = box->parentWidget();
            box->accept();
        });
        forms::titledMsgBox(nullptr, title, u"設定完了！"_s);
        EXPECT_EQ(boxOwner, owner.get()) << title.toStdString();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);  // else the window manager adds every button
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_GE(width, titleWidth) << title.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == owner.get(); }));
    }
}

}  // namespace
