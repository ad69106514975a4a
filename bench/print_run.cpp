// A print job of 1,000 one-page text letters, each merged for its address and printed to PDF through the
// run (PrintRun, driven directly) on a private CUPS server's queue, beside the print layer printing the
// same 1,000 letters, laid out beforehand, to the same queue (print::printPages per letter). Both hand CUPS
// the PDF they drew, one job a letter; the queue is raw and discards them, so CUPS's own filters (which
// run after a job was taken, on the same CPUs) are not timed. The two
// alternate over three rounds (the queue emptied before each); the best of each counts. Prints letters per
// second of each and their ratio; exits non-zero when a row is not recorded printed or a print fails.
//   taskset -c 4,5 build/bench/lm_bench_print_run [letters=1000]
#include "bench/TimeLimit.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_dispatch/testing/PrintRunJob.h"
#include "platform/db/Connection.h"
#include "platform/print/PrintDocument.h"
#include "platform/print/PrintPages.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PrivateCups.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRounds = 3;
const QString kQueue = u"lumaro_raw"_s;

[[noreturn]] void fail(const QString& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "lm_bench_print_run: FAILED: %s\n", qPrintable(why));
    std::exit(1);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

// A one-page letter of about twenty lines with the name merged in twice.
QString letter() {
    QString text = u"{{姓}} 様\r\n\r\n拝啓 時下ますますご清栄のこととお慶び申し上げます。\r\n"_s;
    for (int i = 1; i <= 15; ++i) text += u"本文の%1行目です。新しい商品のご案内をお送りいたします。\r\n"_s.arg(i);
    text += u"{{姓}} 様のご来店を心よりお待ちしております。\r\n敬具"_s;
    return text;
}

QString merged(int no) {
    QString text = letter();
    return text.replace(u"{{姓}}"_s, u"宛先%1"_s.arg(no));
}

// The run: merge, lay out and print each row, recording it; letters per second.
double runRound(int letters, print::testing::PrivateCups& cups, int firstNo) {
    PrintRunJob job(letters, firstNo, letter());
    db::Connection book(job.book());
    QString message;
    PrintRun::Callbacks callbacks;
    callbacks.message = [&message](const QString& text) { message = text; };
    PrintRun run(book, job.job(), callbacks);
    if (!cups.waitForIdle(kQueue)) fail(u"the queue did not empty"_s);
    QElapsedTimer clock;
    clock.start();
    run.load();
    run.run();
    const double elapsed = seconds(clock);
    if (!message.isEmpty()) fail(u"the run said: "_s + message);
    const QMap<int, QString> statuses = job.statuses();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        if (it.value() != u"0"_s) fail(u"row %1 is \"%2\""_s.arg(it.key()).arg(it.value()));
    return letters / elapsed;
}

// The baseline: the same letters laid out beforehand, each printed as one job.
double baselineRound(const std::vector<std::unique_ptr<print::PrintDocument>>& pages, print::testing::PrivateCups& cups) {
    if (!cups.waitForIdle(kQueue)) fail(u"the queue did not empty"_s);
    QElapsedTimer clock;
    clock.start();
    for (const auto& page : pages) {
        QString error;
        if (!print::printPages(*page, kQueue, &error, {}, u"baseline"_s)) fail(u"baseline: "_s + error);
    }
    return static_cast<double>(pages.size()) / seconds(clock);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_print_run", 900);
    // Settings, work files and the printer choice stay in a folder of the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
    qputenv("LUMARO_HOME", home.filePath(u"lumaro"_s).toLocal8Bit());
    qputenv("LUMARO_TIMER_SCALE", "0");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int letters = args.size() > 1 ? args[1].toInt() : 1000;

    if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty()) fail(why);
    print::testing::PrivateCups cups;
    if (!cups.isRunning()) fail(cups.startError());
    if (!cups.addRawQueue(kQueue)) fail(cups.lastOutput());
    QString error;
    if (!print::setDefaultPrinter(kQueue, &error)) fail(error);

    std::vector<std::unique_ptr<print::PrintDocument>> pages;
    for (int no = 1; no <= letters; ++no) {
        auto page = std::make_unique<print::PrintDocument>();
        page->setFontName(u"ＭＳ Ｐゴシック"_s);
        page->setFontSize(9);
        page->setText(merged(no));
        page->endDoc();
        if (page->pageCount() != 1) fail(u"a letter is not one page"_s);
        pages.push_back(std::move(page));
    }

    double bestRun = 0, bestBase = 0;
    for (int round = 1; round <= kRounds; ++round) {
        double runRate = 0, baseRate = 0;
        if (round % 2 == 1) {
            runRate = runRound(letters, cups, 1 + round * letters);
            baseRate = baselineRound(pages, cups);
        } else {
            baseRate = baselineRound(pages, cups);
            runRate = runRound(letters, cups, 1 + round * letters);
        }
        std::printf("round %d: run %.1f letters/s, print layer %.1f letters/s\n", round, runRate, baseRate);
        std::fflush(stdout);
        bestRun = std::max(bestRun, runRate);
        bestBase = std::max(bestBase, baseRate);
    }
    const double ratio = bestRun / bestBase;
    std::printf("%d letters: run %.1f letters/s, print layer %.1f letters/s, ratio %.2f (goal >= 0.5): %s\n", letters,
                bestRun, bestBase, ratio, ratio >= 0.5 ? "goal met" : "GOAL MISSED");
    return 0;
}
