#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/forms/ProgramFolder.h"
#include "platform/print/PrintPages.h"
#include "platform/print/PrintProgressWindow.h"
#include "platform/print/Printers.h"
#include "platform/print/tests/CupsFixture.h"
#include "platform/print/tests/PrintTestPages.h"

#include <unistd.h>

using namespace print;
using namespace print::testing;

namespace {

class PrintPagesTest : public CupsFixture {
  protected:
    // Every job of the queue the server knows of, finished ones included.
    QString jobsOf(const QString& queue) {
        EXPECT_TRUE(cups->run(QStringLiteral("lpstat"),
                              {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue}));
        return cups->lastOutput();
    }
};

// The queue prints on its driver's own paper (its JIS B5 is 518 x 727 pt); a landscape page goes turned
// onto the paper as it is fed, as on a real printer.
TEST_F(PrintPagesTest, QueueWritesEveryPageOnThePaper) {
    const struct {
        PageSetup setup;
        QSize points;
        bool turned;
    } cases[] = {{{9, Orientation::Portrait}, {595, 842}, false},
                 {{13, Orientation::Portrait}, {518, 727}, false},
                 {{11, Orientation::Landscape}, {420, 595}, true}};
    int n = 0;
    for (const auto& c : cases) {
        const QString queue = QStringLiteral("Out%1").arg(++n);
        SCOPED_TRACE(queue.toStdString());
        ASSERT_TRUE(addQueue(queue));
        QString error;
        ASSERT_TRUE(printPages(LinePages(3, c.setup), queue, &error)) << error.toStdString();
        const QString out = cups->waitForOutput(queue);
        ASSERT_FALSE(out.isEmpty());
        const PdfFacts facts = pdfFacts(out);
        EXPECT_EQ(facts.pages, 3);
        EXPECT_EQ(facts.points, c.points);
        EXPECT_EQ(firstWordTurned(out), c.turned);
        const QString text = pdfText(out);
        for (int page = 1; page <= 3; ++page)
            EXPECT_TRUE(text.contains(QStringLiteral("ページ %1 日本語の宛名").arg(page)))
                << text.toStdString();
    }
}

// The pages (a merged letter) are drawn in a private folder of this process under the program folder,
// never in the shared temporary folder; what a killed run left there goes with the next print, and another
// running Lumaro's folder stays.
TEST_F(PrintPagesTest, PagesAreDrawnInAPrivateFolder) {
    ASSERT_TRUE(addQueue(QStringLiteral("Private")));
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString base = forms::programFolder() + QStringLiteral("/work/print");
    const QString killed = base + u'/' + QString::number(ended.processId()) + QStringLiteral("-AbCdEf");
    const QString living = base + u'/' + QString::number(::getppid()) + QStringLiteral("-GhIjKl");
    for (const QString& folder : {killed, living}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile pdf(folder + QStringLiteral("/print.pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    }
    // A temporary folder of the test's own: other programs on the machine write to the shared one.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QString error;
    const bool printed = printPages(LinePages(1, {}), QStringLiteral("Private"), &error);
    if (oldTemp.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", oldTemp);
    ASSERT_TRUE(printed) << error.toStdString();
    EXPECT_FALSE(cups->waitForOutput(QStringLiteral("Private")).isEmpty());
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(living + QStringLiteral("/print.pdf")));
    QDir(living).removeRecursively();
    EXPECT_TRUE(QDir(base).isEmpty()) << "this run's own folder went with its print";
}

TEST_F(PrintPagesTest, UnknownPrinterIsRefused) {
    QString error;
    EXPECT_FALSE(printPages(LinePages(1, {}), QStringLiteral("Nowhere"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Nowhere"))) << error.toStdString();
}

TEST_F(PrintPagesTest, PrinterRemovedAfterListingIsRefused) {
    ASSERT_TRUE(addQueue(QStringLiteral("Gone")));
    ASSERT_TRUE(printerNames().contains(QStringLiteral("Gone")));
    ASSERT_TRUE(cups->removeQueue(QStringLiteral("Gone")));
    QString error;
    EXPECT_FALSE(printPages(LinePages(1, {}), QStringLiteral("Gone"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Gone"))) << error.toStdString();
}

// QPrinter alone would report this job as printed: CUPS refuses it after the pages are drawn.
TEST_F(PrintPagesTest, QueueRefusingJobsIsAFailure) {
    ASSERT_TRUE(addQueue(QStringLiteral("Closed")));
    ASSERT_TRUE(cups->run(QStringLiteral("/usr/sbin/cupsreject"), {QStringLiteral("Closed")}));
    QString error;
    EXPECT_FALSE(printPages(LinePages(2, {}), QStringLiteral("Closed"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Closed"))) << error.toStdString();
    EXPECT_TRUE(jobsOf(QStringLiteral("Closed")).trimmed().isEmpty());
}

TEST_F(PrintPagesTest, StoppedRunSendsNothing) {
    ASSERT_TRUE(addQueue(QStringLiteral("Out")));
    QList<int> asked;
    QString error;
    EXPECT_FALSE(printPages(LinePages(4, {}), QStringLiteral("Out"), &error, [&](int page) {
        asked << page;
        return page < 2;
    }));
    EXPECT_EQ(asked, (QList<int>{1, 2}));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(jobsOf(QStringLiteral("Out")).trimmed().isEmpty())
        << jobsOf(QStringLiteral("Out")).toStdString();
    EXPECT_FALSE(QFile::exists(cups->outputPath(QStringLiteral("Out"))));
}

TEST_F(PrintPagesTest, WindowShowsThePrinterAndPageAndItsCancelStopsTheRun) {
    ASSERT_TRUE(addQueue(QStringLiteral("Out")));
    PrintProgressWindow window(QStringLiteral("Out"), printerPort(QStringLiteral("Out")));
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("印刷中...."));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("caption"))->text(), QStringLiteral("印刷中...."));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("destination"))->text(),
              QStringLiteral("出力先 Out ( file://%1 )").arg(cups->outputPath(QStringLiteral("Out"))));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cancel"));
    EXPECT_EQ(cancel->text(), QStringLiteral("ｷｬﾝｾﾙ"));

    const PrintProgress shown = window.progress();
    QStringList pageTexts;
    QString error;
    const bool printed = printPages(LinePages(5, {}), QStringLiteral("Out"), &error, [&](int page) {
        const bool go = shown(page);
        pageTexts << window.findChild<QLabel*>(QStringLiteral("page"))->text();
        if (page == 2) QTest::mouseClick(cancel, Qt::LeftButton);
        return go;
    });
    EXPECT_FALSE(printed);
    EXPECT_TRUE(window.cancelled());
    EXPECT_EQ(pageTexts,
              (QStringList{QStringLiteral("1 ﾍﾟｰｼﾞ目を印刷中"), QStringLiteral("2 ﾍﾟｰｼﾞ目を印刷中"),
                           QStringLiteral("3 ﾍﾟｰｼﾞ目を印刷中")}));
    EXPECT_TRUE(jobsOf(QStringLiteral("Out")).trimmed().isEmpty());
}

TEST_F(PrintPagesTest, PrintsWithTheWindowShown) {
    ASSERT_TRUE(addQueue(QStringLiteral("Out")));
    QString error;
    ASSERT_TRUE(printPagesShowingProgress(LinePages(2, {}), QStringLiteral("Out"), &error))
        << error.toStdString();
    const QString out = cups->waitForOutput(QStringLiteral("Out"));
    ASSERT_FALSE(out.isEmpty());
    EXPECT_EQ(pdfFacts(out).pages, 2);
}

TEST_F(PrintPagesTest, EscapeCancelsAndKeepsTheWindow) {
    PrintProgressWindow window(QStringLiteral("Out"), QStringLiteral("PDF"));
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.cancelled());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.progress()(1));
}

}  // namespace
