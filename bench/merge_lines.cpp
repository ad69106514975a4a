// Merges a content of about 500 KB with some 3,000 keywords (the letter of lm_bench_merge over and over) for
// the addresses of a book through ReplaceText, stored with CR LF (as the content editor stores its lines), with
// LF (as earlier versions stored them) and with no line break at all (one line, as a page may come); and
// beside them the baseline of lm_bench_merge, the keywords replaced with values already in memory. The four
// alternate over several rounds; prints each one's time a mail and the ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/Median.h"
#include "bench/MergeBook.h"
#include "bench/TimeLimit.h"
#include "lm_merge/lm_merge.h"
#include "platform/text/Cp932.h"
#include "substitution/KeywordScan.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kContentBytes = 500000;
constexpr double kGoal = 1.25;  // LF and one line against CR LF

struct Side {
    const char* name;
    std::function<QString(int addressNo)> merge;
    std::vector<double> secondsAMail;
    QStringList results;  // of the last round, by address
};

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_merge_lines", 300);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    const QString book = mergebook::make(dir, count);

    QString crlf;
    while (text::sjisByteLength(crlf) < kContentBytes) crlf += mergebook::letter();
    const QString lf = QString(crlf).replace(u"\r\n"_s, u"\n"_s);
    const QString oneLine = QString(crlf).remove(u"\r\n"_s);
    std::printf("content: %lld characters (%lld Shift-JIS bytes), %lld keywords, %d addresses, %d rounds\n",
                static_cast<long long>(crlf.size()), static_cast<long long>(text::sjisByteLength(crlf)),
                static_cast<long long>(scanKeywords(crlf).size()), count, rounds);

    const QList<mergebook::Values> values = mergebook::inMemory(book);
    ReplaceText crlfEngine, lfEngine, oneLineEngine;
    int failed = 0;
    const auto through = [&](ReplaceText& engine, const QString& text) {
        return [&engine, &text, &book, &failed](int no) {
            QString merged = engine.lm_merge_Text(book, no, text);
            failed += engine.mergeFailed() ? 1 : 0;
            return merged;
        };
    };
    std::vector<Side> sides{
        {"CR LF", through(crlfEngine, crlf), {}, {}},
        {"LF", through(lfEngine, lf), {}, {}},
        {"one line", through(oneLineEngine, oneLine), {}, {}},
        {"baseline", [&](int no) { return mergebook::replaced(crlf, values.at(no - 1)); }, {}, {}},
    };

    // Each side merges once before it is timed: its engine has opened the book and read the keywords, as a
    // run's engine has after its first address.
    for (Side& side : sides) side.merge(1);
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < sides.size(); ++k) {
            // Each round starts with another side.
            Side& side = sides[(k + static_cast<size_t>(round)) % sides.size()];
            side.results.clear();
            QElapsedTimer timer;
            timer.start();
            for (int no = 1; no <= count; ++no) side.results << side.merge(no);
            side.secondsAMail.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9 / count);
        }
        std::printf("round %d:", round + 1);
        for (const Side& side : sides) std::printf("  %s %.4f s", side.name, side.secondsAMail.back());
        std::printf("\n");
    }

    std::vector<double> median;
    for (const Side& side : sides) {
        median.push_back(benchstats::median(side.secondsAMail));
        std::printf("%-9s %.4f s a mail (median)\n", side.name, median.back());
    }
    const double lfRatio = median[1] / median[0], oneLineRatio = median[2] / median[0];
    std::printf("ratio LF / CR LF: %.2f, one line / CR LF: %.2f (goal <= %.2f: %s)\n", lfRatio, oneLineRatio, kGoal,
                lfRatio <= kGoal && oneLineRatio <= kGoal ? "met" : "not met");
    std::printf("ratio CR LF / baseline: %.2f\n", median[0] / median[3]);

    // The same mails whatever the breaks: LF lines keep LF, and every side keeps what the baseline writes (the
    // merge drops the text's last line break).
    int mismatches = 0;
    for (int i = 0; i < count; ++i) {
        const QString& byCrLf = sides[0].results.at(i);
        if (byCrLf != sides[3].results.at(i).chopped(2)) ++mismatches;
        if (sides[1].results.at(i) != QString(byCrLf).replace(u"\r\n"_s, u"\n"_s)) ++mismatches;
        if (sides[2].results.at(i) != mergebook::replaced(oneLine, values.at(i))) ++mismatches;
    }
    if (mismatches || failed) std::printf("MISMATCH: %d merges differ, %d failed\n", mismatches, failed);
    return mismatches || failed ? 1 : 0;
}
