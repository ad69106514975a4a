/*
 * Drives PreviewWidget on screen with a three-page source that records which pages it paints. The
 * tests cover paging by toolbar buttons and keys, and keeping the page in range when the source
 * shrinks or is removed. They also cover zooming by keys, wheel and list, with the drawn sheet
 * measured in pixels, plus the print signal and the tab order. Before each test the fixture shows
 * and activates the window and gives the scroll area focus, because key clicks are sent there.
 * Children are found by object name, so a wrong name makes findChild return null.
 */
#include "platform/forms/testing/KeyboardRound.h"
#include "platform/print/PageSource.h"
#include "platform/print/PreviewWidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A4 portrait pages, each with its number and a frame; records which pages were drawn.
class NumberedPages : public print::PageSource {
public:
    // The page count this source reports. Tests change it and call refresh() to make the source
    // shrink or grow.
    int pages = 3;
    // Mutable because paintPage is const. drawnSheet clears it before each grab, so it lists only
    // the pages drawn for that grab.
    mutable QList<int> painted;

    int pageCount() const override { return pages; }
    print::PageSetup pageSetup() const override { return {}; }
    // Coordinates are in twips. The number sits 1 inch in and 1.5 inches down, and the frame is 2
    // x 1 inches, starting 2 inches down.
    void paintPage(QPainter& painter, int index) const override {
        painted << index;
        QFont font(u"VL Gothic"_s);
        // 24 × 20 = 480 twips, so the number is 24 points tall on the page.
        font.setPixelSize(24 * 20);
        painter.setFont(font);
        painter.drawText(QPointF(1440, 2160), u"Page "_s + QString::number(index + 1));
        painter.drawRect(QRectF(1440, 2880, 2880, 1440));
    }
};

class PreviewWidgetTest : public ::testing::Test {
protected:
    print::PreviewWidget preview;
    NumberedPages pages;

    // Fails the test if the window never becomes active. The scroll area then takes focus, because
    // the key steps are sent to it.
    void SetUp() override {
        preview.resize(700, 500);
        preview.setSource(&pages);
        preview.show();
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        scrollArea()->setFocus();
    }

    // Actions are looked up among the preview's children by object name.
    QAction* command(const QString& name) const { return preview.findChild<QAction*>(name); }
    QAbstractButton* button(const QString& name) const {
        // Returns the toolbar's button for the named action, so the tests click and check what the
        // user sees rather than the action itself.
        return qobject_cast<QAbstractButton*>(preview.findChild<QToolBar*>(u"toolBar"_s)->widgetForAction(command(name)));
    }
    // The label reads "current / count", for example "2 / 3".
    QString pageNumber() const { return preview.findChild<QLabel*>(u"pageNumber"_s)->text(); }
    QScrollArea* scrollArea() const { return preview.findChild<QScrollArea*>(u"pages"_s); }
    QComboBox* zoom() const { return preview.findChild<QComboBox*>(u"zoom"_s); }

    // The white sheet as drawn, and the pages painted to draw it.
    QRect drawnSheet() {
        // Cleared first, so that afterwards painted holds only the pages this grab draws.
        pages.painted.clear();
        // grab() paints the sheet widget afresh into a pixmap, so paintPage runs during this call.
        const QImage image = preview.findChild<QWidget*>(u"sheet"_s)->grab().toImage();
        // The union of a 1x1 rect for each pure white pixel: the bounding box of the white sheet,
        // since the frame and the text are not white. The result is a null rect when no white is
        // drawn.
        QRect white;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 255, 255)) white |= QRect(x, y, 1, 1);
        return white;
    }
};

TEST_F(PreviewWidgetTest, PagesThroughByButtonsAndKeys) {
    // A step with a button name clicks that toolbar button; a step without one sends key with mods
    // to the scroll area. shown is the label expected afterwards.
    const struct {
        const char* button;  // or a key
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString shown;
    } steps[] = {
        {"nextPage", {}, {}, u"2 / 3"_s},           {"nextPage", {}, {}, u"3 / 3"_s},
        {nullptr, Qt::Key_PageDown, {}, u"3 / 3"_s}, {nullptr, Qt::Key_PageUp, {}, u"2 / 3"_s},
        {"previousPage", {}, {}, u"1 / 3"_s},        {nullptr, Qt::Key_PageUp, {}, u"1 / 3"_s},
        {"lastPage", {}, {}, u"3 / 3"_s},            {"firstPage", {}, {}, u"1 / 3"_s},
        {nullptr, Qt::Key_PageDown, {}, u"2 / 3"_s}, {nullptr, Qt::Key_End, Qt::ControlModifier, u"3 / 3"_s},
        {nullptr, Qt::Key_Home, Qt::ControlModifier, u"1 / 3"_s},
    };
    // A freshly attached source opens on its first page.
    EXPECT_EQ(pageNumber(), u"1 / 3"_s);
    for (const auto& s : steps) {
        if (s.button)
            QTest::mouseClick(button(QString::fromLatin1(s.button)), Qt::LeftButton);
        else
            QTest::keyClick(scrollArea(), s.key, s.mods);
        // The number before the space, for example 2 from "2 / 3". The checks below derive the
        // expected index and button states from it.
        const int page = pageNumber().section(u' ', 0, 0).toInt();
        EXPECT_EQ(pageNumber(), s.shown) << (s.button ? s.button : "key") << ' ' << s.key;
        // currentPage() counts from 0, while the label counts from 1.
        EXPECT_EQ(preview.currentPage(), page - 1);
        // Only the page shown is drawn.
        drawnSheet();
        // Compared as a set, so a page painted more than once still passes, but painting any other
        // page fails.
        EXPECT_EQ(QSet<int>(pages.painted.begin(), pages.painted.end()), QSet<int>{page - 1});
        // The back buttons are enabled only after page 1, and the forward buttons only before page
        // 3.
        EXPECT_EQ(button(u"previousPage"_s)->isEnabled(), page > 1);
        EXPECT_EQ(button(u"firstPage"_s)->isEnabled(), page > 1);
        EXPECT_EQ(button(u"nextPage"_s)->isEnabled(), page < 3);
        EXPECT_EQ(button(u"lastPage"_s)->isEnabled(), page < 3);
    }
}

TEST_F(PreviewWidgetTest, AShrunkSourceKeepsThePageInRangeAndTheZoom) {
    // Zoom at 150% and the last page (index 2) are set first, so the refresh below must keep the
    // zoom and bring the page back into range.
    preview.setZoomPercent(150);
    preview.setCurrentPage(2);
    // The sheet size at 150% before the source shrinks, to compare with afterwards.
    const QRect before = drawnSheet();
    pages.pages = 1;
    // refresh() reads the count again. Index 2 no longer exists once there is one page, so the
    // widget moves to page 0.
    preview.refresh();
    EXPECT_EQ(pageNumber(), u"1 / 1"_s);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_FALSE(button(u"nextPage"_s)->isEnabled());
    EXPECT_EQ(zoom()->currentText(), u"150%"_s);
    // The zoom and the paper are unchanged, so the sheet keeps its size.
    EXPECT_EQ(drawnSheet().size(), before.size());
    // The page painted after the shrink is page 0; value(0, -1) returns -1 if nothing was painted.
    EXPECT_EQ(pages.painted.value(0, -1), 0);

    // No pages, or no source: nothing drawn and nothing to print.
    pages.pages = 0;
    // With zero pages the label reads "0 / 0" and printing is disabled.
    preview.refresh();
    EXPECT_EQ(pageNumber(), u"0 / 0"_s);
    EXPECT_TRUE(drawnSheet().isNull());
    EXPECT_TRUE(pages.painted.isEmpty());
    EXPECT_FALSE(button(u"print"_s)->isEnabled());
    pages.pages = 3;
    // Detaching the source gives the same result as zero pages.
    preview.setSource(nullptr);
    EXPECT_EQ(pageNumber(), u"0 / 0"_s);
    EXPECT_TRUE(drawnSheet().isNull());
    // Attaching the source again starts back at the first page.
    preview.setSource(&pages);
    EXPECT_EQ(pageNumber(), u"1 / 3"_s);
}

TEST_F(PreviewWidgetTest, ZoomDrawsTheSheetInProportion) {
    // 50% is the base size; every later size is checked as a multiple of it.
    preview.setZoomPercent(50);
    const QRect half = drawnSheet();
    ASSERT_FALSE(half.isNull());
    // Height over width of the drawn sheet: 297 / 210 ≈ 1.414, within 0.01.
    EXPECT_NEAR(double(half.height()) / half.width(), 297.0 / 210.0, 0.01);  // A4

    // Sends a Ctrl+wheel event at the centre of the viewport. 120 is one notch, and a positive
    // value zooms in.
    auto wheel = [this](int delta) {
        QWidget* viewport = scrollArea()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    // Plus, Minus and the wheel each move one step along 50, 75, 100, 150 and 200, where 200 is
    // the top. The last step picks the next entry in the list instead.
    const struct {
        std::function<void()> change;
        int percent;
    } steps[] = {
        {[this] { QTest::keyClick(scrollArea(), Qt::Key_Plus); }, 75},
        {[&] { wheel(120); }, 100},
        {[&] { wheel(120); }, 150},
        {[this] { QTest::keyClick(scrollArea(), Qt::Key_Plus); }, 200},
        {[this] { QTest::keyClick(scrollArea(), Qt::Key_Plus); }, 200},  // the largest
        {[&] { wheel(-120); }, 150},
        {[this] { QTest::keyClick(scrollArea(), Qt::Key_Minus); }, 100},
        {[this] { zoom()->setFocus(); QTest::keyClick(zoom(), Qt::Key_Down); }, 150},  // the list
    };
    for (const auto& s : steps) {
        s.change();
        EXPECT_EQ(preview.zoomPercent(), s.percent);
        // The widget's value and the list text agree, for example 150 and "150%".
        EXPECT_EQ(zoom()->currentText(), QString::number(s.percent) + u'%');
        const QRect sheet = drawnSheet();
        // The size scales with the percent: at 150 the sheet is 150 / 50 = 3 times its 50% width,
        // within 2 pixels for rounding.
        EXPECT_NEAR(sheet.width(), half.width() * s.percent / 50.0, 2) << s.percent;
        EXPECT_NEAR(sheet.height(), half.height() * s.percent / 50.0, 2) << s.percent;
    }

    // The fit modes follow the window.
    const QSize room = scrollArea()->maximumViewportSize();
    // The room is measured before a fit mode is chosen, as the viewport size with no scroll bars.
    zoom()->setFocus();
    // Home picks the first list entry, which is fit-page mode.
    QTest::keyClick(zoom(), Qt::Key_Home);
    EXPECT_EQ(preview.zoomMode(), print::PreviewWidget::ZoomMode::FitPage);
    QRect sheet = drawnSheet();
    EXPECT_LE(sheet.height(), room.height());
    EXPECT_GE(sheet.height(), room.height() - 40);  // a tall page fills the height
    // The whole page fits in the viewport, so nothing scrolls vertically.
    EXPECT_EQ(scrollArea()->verticalScrollBar()->maximum(), 0);
    // Down picks the next entry, page width.
    QTest::keyClick(zoom(), Qt::Key_Down);
    EXPECT_EQ(zoom()->currentText(), u"ページ幅"_s);
    sheet = drawnSheet();
    EXPECT_LE(sheet.width(), room.width());
    EXPECT_GE(sheet.width(), room.width() - 60);
    // Fitting a tall page to the width makes it taller than the viewport. A vertical scroll range
    // therefore appears, and no horizontal one is left.
    EXPECT_GT(scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scrollArea()->horizontalScrollBar()->maximum(), 0);
    // Widening the window by 200 pixels widens the page-width sheet by the same 200 pixels.
    preview.resize(preview.width() + 200, preview.height());
    EXPECT_NEAR(drawnSheet().width(), sheet.width() + 200, 2);
}

TEST_F(PreviewWidgetTest, ThePrintCommandReachesTheOwner) {
    // Counts each printRequested emission.
    QSignalSpy printed(&preview, &print::PreviewWidget::printRequested);
    QTest::mouseClick(button(u"print"_s), Qt::LeftButton);
    QTest::keyClick(scrollArea(), Qt::Key_P, Qt::ControlModifier);
    // The button click and Ctrl+P each emit the signal once.
    EXPECT_EQ(printed.count(), 2);
    preview.setSource(nullptr);
    QTest::mouseClick(button(u"print"_s), Qt::LeftButton);
    // Without a source the print button is disabled, so clicking it emits nothing.
    EXPECT_EQ(printed.count(), 2);
}

TEST_F(PreviewWidgetTest, TabReachesTheToolbar) {
    // The widgets reached by tabbing around from the scroll area.
    const QList<QWidget*> round = formstesting::tabRound(scrollArea());
    for (const char* name : {"print", "nextPage", "lastPage"})
        EXPECT_TRUE(round.contains(button(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(round.contains(button(u"previousPage"_s)));  // nothing before the first page
    // Focus is placed on the button directly. Space then presses it, which moves to page 2.
    button(u"nextPage"_s)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(u"nextPage"_s), Qt::Key_Space);
    EXPECT_EQ(pageNumber(), u"2 / 3"_s);
}

}  // namespace
