// The data check's window while it fills: how long its event loop goes without a turn. A 0-ms timer on the
// window's thread records the longest gap between two of its turns from the window's show until the fill
// is over, once for the first fill (5 lines a block) and once for the fill a new count starts (15 lines),
// as the source window's check button shows the check on a workbook of one-cell sheets (20 MB and 40 MB:
// every sheet a block of two rows, the window's 100,000 rows reached long before the end). The baseline is
// the same window on a workbook of one small sheet (a block of three rows), in the same round: the gaps the machine gives any fill.
// Each fill runs in a process of its own (`ChildRun.h`); rounds alternate which side goes first.
#include "bench/CheckShown.h"
#include "bench/ChildRun.h"
#include "bench/ManySheets.h"
#include "bench/TimeLimit.h"
#include "lm_dataxfer/Check_data.h"
#include "platform/sources/testing/BiffBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr double kGoalMs = 200;  // no key or click waits longer

// The longest gap between two turns of the window's event loop, and what the window said then.
struct Gaps {
    QElapsedTimer since;
    double longestMs = 0;
    QString during;

    void restart() {
        longestMs = 0;
        during.clear();
        since.start();
    }
    void turn(const QLabel* progress) {
        const double ms = double(since.nsecsElapsed()) / 1e6;
        if (ms > longestMs) {
            longestMs = ms;
            during = progress->isVisible() ? progress->text().section(u'：', 0, 0) : u"after the fill"_s;
        }
        since.start();
    }
};

// The data check on the source, as its source window's check button shows it: the first fill, then the
// fill of 15 lines a block, then closed. Prints "fill5 <ms> <during> | fill15 <ms> <during> | <rows> rows".
int checkChild(const QString& path) {
    QString said;
    size_t rows = 0;
    benchcheck::showCheck(path, [&](Check_data* check) {
        const auto* progress = check->findChild<QLabel*>(u"progressLabel"_s);
        Gaps gaps;
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gaps.turn(progress);
            if (!check->filling()) loop.quit();
        });
        gaps.restart();
        tick.start();
        loop.exec();  // the fill runs from the window's show, queued
        said += u"fill5 %1 %2 | "_s.arg(gaps.longestMs, 0, 'f', 1).arg(gaps.during);
        QComboBox* count = check->findChild<QComboBox*>(u"displayRecordsCombo"_s);
        gaps.restart();
        count->setCurrentIndex(count->count() - 1);
        Q_EMIT count->activated(count->count() - 1);  // fills again before it returns, turning the loop
        gaps.turn(progress);
        tick.stop();
        said += u"fill15 %1 %2 | "_s.arg(gaps.longestMs, 0, 'f', 1).arg(gaps.during);
        rows = check->checkRows().size();
        check->close();
    });
    std::printf("%s%zu rows\n", qPrintable(said), rows);
    return 0;
}

struct Worst {
    double fill5 = -1, fill15 = -1;
    QString said;
    bool ok = true;
    void add(const childrun::Timed& t, const QString& out) {
        const QString line = childrun::text(out).trimmed();
        const QStringList parts = line.split(u" | "_s);
        if (!t.ok || parts.size() != 3) {
            ok = false;
            said = line.left(200);
            return;
        }
        const double a = parts[0].section(u' ', 1, 1).toDouble(), b = parts[1].section(u' ', 1, 1).toDouble();
        if (a > fill5) fill5 = a;
        if (b > fill15) fill15 = b;
        said = line;
    }
    double worst() const { return std::max(fill5, fill15); }
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return checkChild(QString::fromLocal8Bit(argv[2]));
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_check_fill [rounds]\n");
        return 2;
    }
    benchlimit::start("lm_bench_check_fill", 120 + 120 * rounds);
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the data check's window, in the children
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr qint64 MB = 1000000;
    const QString small = dir.filePath(u"small.xls"_s);
    struct File {
        QString name, path;
        Worst side, floor;
    };
    std::vector<File> files{{u"one-cell sheets, 20 MB"_s, dir.filePath(u"cells20.xls"_s), {}, {}},
                            {u"one-cell sheets, 40 MB"_s, dir.filePath(u"cells40.xls"_s), {}, {}}};
    bool made = writeFile(small, biffbuild::largeCompound(biffbuild::bookStream(
                                     {biffbuild::label(0, 0, "a") + biffbuild::label(0, 1, "b") + biffbuild::number(1, 0, 1) + biffbuild::number(1, 1, 2)}, {}, {"S"})));
    made = made && writeFile(files[0].path, benchsheets::manySheets(20 * MB, true));
    made = made && writeFile(files[1].path, benchsheets::manySheets(40 * MB, true));
    if (!made) {
        std::fprintf(stderr, "cannot write the workbooks\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath(), out = dir.filePath(u"out.txt"_s);
    for (int round = 0; round < rounds; ++round) {
        for (File& f : files) {
            for (int k = 0; k < 2; ++k) {
                const bool fileTurn = (k == 0) == (round % 2 == 0);
                const QString path = fileTurn ? f.path : small;
                const childrun::Timed t = childrun::runProcess({self, u"--child"_s, path}, out);
                (fileTurn ? f.side : f.floor).add(t, out);
                std::printf("round %d, %s: %.2f s, %s\n", round + 1, qPrintable(fileTurn ? f.name : u"small sheet"_s),
                            t.seconds, qPrintable(childrun::text(out).trimmed()));
                std::fflush(stdout);
            }
        }
    }

    bool met = true, failed = false;
    std::printf("\nlongest gap of the window's event loop, worst of %d rounds (goal <= %.0f ms)\n", rounds, kGoalMs);
    std::printf("%-24s %12s %12s %12s %12s %8s\n", "file", "fill 5", "fill 15", "floor 5", "floor 15", "ratio");
    for (const File& f : files) {
        if (!f.side.ok || !f.floor.ok) {
            std::printf("%-24s FAILED (%s)\n", qPrintable(f.name), qPrintable(f.side.ok ? f.floor.said : f.side.said));
            failed = true;
            continue;
        }
        const bool within = f.side.worst() <= kGoalMs;
        met = met && within;
        std::printf("%-24s %9.1f ms %9.1f ms %9.1f ms %9.1f ms %8.2f%s\n", qPrintable(f.name), f.side.fill5, f.side.fill15,
                    f.floor.fill5, f.floor.fill15, f.side.worst() / std::max(1.0, f.floor.worst()), within ? "" : " OVER");
    }
    if (failed) return 1;
    std::printf("%s\n", met ? "goal met" : "GOAL MISSED");
    return met ? 0 : 2;
}
