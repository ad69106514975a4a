#include "lm_dispatch/testing/PrintRunJob.h"
#include "platform/document/Office.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PrivateCups.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The private cupsd's queue `queue` (raw: its jobs complete at once; else the PDF driver's) as the
// program's default printer.
void makeDefaultQueue(print::testing::PrivateCups& cups, const QString& queue, bool raw) {
    ASSERT_TRUE(cups.isRunning()) << cups.startError().toStdString();
    ASSERT_TRUE(raw ? cups.addRawQueue(queue) : cups.addQueue(queue)) << cups.lastOutput().toStdString();
    QString error;
    ASSERT_TRUE(print::setDefaultPrinter(queue, &error)) << error.toStdString();
}

}  // namespace

// kill -9 of a 300-row print run at a few random moments: no row is recorded printed without its job
// completed at the printer, nothing is printed twice beyond the job in flight, and a retry completes the
// job. (bench/ runs many more trials.)
TEST(PrintCrashSafetyTest, AKilledRunRecordsNoRowItDidNotPrintAndARetryCompletesIt) {
    if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    print::testing::PrivateCups cups;
    const QString queue = u"lumaro_raw"_s;
    makeDefaultQueue(cups, queue, true);
    if (HasFatalFailure()) return;
    PrintTrialPlan plan;
    plan.seed = 20261215u;
    const PrintCrashReport report = printCrashTrials(cups, queue, plan);
    EXPECT_EQ(report.kills, 3);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.mid(0, 20).join(u'\n').toStdString();
}

// The same for a Word letter printed by the installed word processor on a PDF queue: each letter a job
// titled by its row, none printed twice beyond the one in flight at a kill.
TEST(PrintCrashSafetyTest, AKilledWordRunPrintsNoLetterTwiceAndTitlesEachJob) {
    if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString flat = dir.filePath(u"letter.fodt"_s), letter = dir.filePath(u"letter.doc"_s);
    {
        QFile f(flat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p>{{姓}} 様</text:p><text:p>ご案内をお送りします。</text:p></office:text></office:body>
</office:document>
)");
    }
    // The letter saved as Word 97 by the word processor; each run then starts its own.
    try {
        const auto app = office::start();
        auto doc = app->open(flat);
        doc->saveAs(letter);
        doc->close(office::Close::Discard);
        app->quit(office::Close::Discard);
    } catch (const office::Error& e) {
        GTEST_SKIP() << "no word processor: " << e.description().toStdString();
    }
    print::testing::PrivateCups cups;
    const QString queue = u"lumaro_pdf"_s;
    makeDefaultQueue(cups, queue, false);
    if (HasFatalFailure()) return;
    PrintTrialPlan plan;
    plan.addresses = 30;
    plan.kills = 2;
    plan.seed = 20261216u;
    plan.document = letter;
    const PrintCrashReport report = printCrashTrials(cups, queue, plan);
    EXPECT_EQ(report.kills, 2);
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.mid(0, 20).join(u'\n').toStdString();
}
