// A Word print run on the installed word processor under a window manager (openbox on a display of the
// test's own): while the run shows its merged letters, the run window's frame and each letter's window,
// frame and all, stand on the work area, and no letter covers the run window (its 中止 stays in reach).
#include "lm_dispatch/tests/PrintRunFixture.h"
#include "platform/document/Office.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"

#include <QScreen>
#include <QTimer>

namespace {

using PrintRunWordWindowsTest = PrintRunFixture;
using formstesting::PrivateDisplay;

QString described(const QRect& r) {
    return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

TEST_F(PrintRunWordWindowsTest, UnderAWindowManagerTheLettersKeepOffTheRunWindow) {
    if (const QString why = PrivateDisplay::windowManagerMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    try {
        office::start();
    } catch (const office::Error& e) {
        GTEST_SKIP() << "no word processor: " << e.description().toStdString();
    }
    office::provider().shutdown();
    const PrivateDisplay::Run run = PrivateDisplay::runTests(u"PrintRunWordWindowsTest.DISABLED_TheLettersKeepOffTheRunWindow"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(PrintRunWordWindowsTest, DISABLED_TheLettersKeepOffTheRunWindow) {
    const std::shared_ptr<office::Application> app = office::start();
    const QString letter = dir.filePath(u"letter.doc"_s);
    auto made = app->add();
    made->typeText(u"{{姓}} {{名}} 様"_s);
    made->saveAs(letter);
    made->close(office::Close::Discard);
    content(QVariant(), QVariant(), letter);

    // What the screen shows, looked at every few milliseconds while the run works.
    QStringList faults;
    int lettersSeen = 0;
    QTimer watch;
    const int job = runJob(u"2"_s, [&](frmExecutingPrint* w) {
        watch.callOnTimeout([&, w] {
            if (!w->isVisible() || !formstesting::waitUntilManaged(w->winId(), 0)) return;
            const QRect area = w->screen()->availableGeometry();
            const QRect runFrame = formstesting::frameOnScreen(w->winId());
            if (!area.contains(runFrame)) faults << u"the run window at "_s + described(runFrame);
            for (const quint64 id : formstesting::windowsNamed(u"LibreOffice Writer"_s)) {
                if (!formstesting::waitUntilManaged(id, 0)) continue;
                const QRect frame = formstesting::frameOnScreen(id);
                if (frame.isEmpty()) continue;  // closed meanwhile
                ++lettersSeen;
                if (!area.contains(frame) || frame.intersects(runFrame))
                    faults << u"a letter at "_s + described(frame) + u" beside the run window at "_s + described(runFrame);
            }
        });
        watch.start(20);
    });
    watch.stop();
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    EXPECT_GT(lettersSeen, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
