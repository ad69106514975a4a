// Merges a 2 KB content with 10 field keywords and 2 substitution definitions for every address of a
// book through ReplaceText, and in the same run a baseline that replaces the same keywords with values
// already in memory; prints both rates and their ratio.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/MergeBook.h"
#include "bench/TimeLimit.h"
#include "lm_merge/lm_merge.h"
#include "platform/text/Cp932.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_merge", 120);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString book = mergebook::make(dir, count);
    const QString text = mergebook::letter();
    std::printf("content: %lld characters (%lld Shift-JIS bytes), %d addresses\n",
                static_cast<long long>(text.size()), static_cast<long long>(text::sjisByteLength(text)),
                count);

    // Baseline: every value already in memory, the keywords replaced over the whole text.
    const QList<mergebook::Values> values = mergebook::inMemory(book);
    QElapsedTimer timer;
    qsizetype checksum = 0;
    timer.start();
    for (const auto& v : values) checksum += mergebook::replaced(text, v).size();
    const double baseline = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    ReplaceText engine;
    qsizetype engineChecksum = 0;
    int failed = 0;
    timer.start();
    for (int no = 1; no <= count; ++no) {
        engineChecksum += engine.lm_merge_Text(book, no, text).size();
        failed += engine.mergeFailed() ? 1 : 0;
    }
    const double merged = static_cast<double>(timer.nsecsElapsed()) / 1e9;

    const double engineRate = count / merged;
    const double baselineRate = count / baseline;
    std::printf("ReplaceText: %.0f merges/s (%.3f s)\n", engineRate, merged);
    std::printf("baseline:    %.0f merges/s (%.3f s)\n", baselineRate, baseline);
    std::printf("ratio engine/baseline: %.2f (goal >= 0.25: %s)\n", engineRate / baselineRate,
                engineRate / baselineRate >= 0.25 ? "met" : "not met");
    // The engine drops the trailing line break, nothing else differs in length.
    const bool same = engineChecksum == checksum - 2LL * count;
    if (!same || failed)
        std::printf("MISMATCH: lengths %lld / %lld, failed %d\n", static_cast<long long>(engineChecksum),
                    static_cast<long long>(checksum), failed);
    return same && !failed ? 0 : 1;
}
