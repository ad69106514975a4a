// How long the record of the fax lines (fax_lines.jsonl) holds a fax run's window when requests of other books
// awaiting their outcomes keep it large: the run's first entry, which tidies it (faxlines::Record past
// kTidyAtBytes), its reading before anything is asked (RecordsOf), and the look-over at its end with nothing
// to forget (ForgetSettled). Each step runs twice a round on the same record: served, as a fax run has it (a
// ServedWork on the window's thread: the work on a thread of its own while the window's events are served),
// and, the baseline, on the window's thread itself (no ServedWork, as the work ran before). A 0-ms timer on
// the window's event loop notes its longest gap: the longest stall. Each step of each side runs in a fresh
// copy of the benchmark (--child), so that both start with the memory a program has before its first run (a
// process keeps what its window's thread freed, and a second step there would find it ready). The reading
// and the look-over also run on a record of a quarter of the size, for their cost a MB (linear work costs the
// same a MB at both sizes). Rounds alternate which side goes first.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "bench/Median.h"
#include "bench/TimeLimit.h"
#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/ServedWork.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDefaultBytes = 52000000;  // the size the record was met at
constexpr int kDefaultRounds = 3;
constexpr double kGoalMs = 100;  // no stall longer, served

// Other books' requests awaiting their outcomes, about bytes of them: nothing there may be forgotten.
QByteArray awaitedRecord(qint64 bytes) {
    QByteArray record;
    for (int address = 1; record.size() < bytes; ++address) {
        const QJsonObject o{{u"book"_s, u"/home/office/住所録.lmdb"_s}, {u"made"_s, u"2026/11/01"_s},
                            {u"job"_s, u"2026/11/20 10:00:00"_s}, {u"sendbox"_s, 7}, {u"address"_s, address},
                            {u"request"_s, address}, {u"fax"_s, u"03-0000-0000"_s},
                            {u"hand_over"_s, u"00000000-0000-0000-0000-%1"_s.arg(address, 12, 10, QChar(u'0'))},
                            {u"line"_s, u"folder:/srv/fax"_s}};
        record += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    return record;
}

struct Measured {
    double seconds = 0;
    double stallMs = 0;
};

// The step with the window's event loop watched: a 0-ms timer notes the longest gap between its calls, from
// the step's start to its end. Served: a ServedWork serves the loop's events meanwhile.
Measured watched(bool served, const std::function<bool()>& step, const char* what) {
    Measured m;
    QElapsedTimer gap;
    const auto tick = [&] {
        m.stallMs = std::max(m.stallMs, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    };
    QTimer spin;
    QObject::connect(&spin, &QTimer::timeout, tick);
    spin.start(0);
    std::optional<ServedWork> scope;
    if (served) scope.emplace([] { QCoreApplication::processEvents(); }, [] { return false; });
    QElapsedTimer clock;
    clock.start();
    gap.start();
    const bool ok = step();
    tick();
    m.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "lm_bench_fax_record: %s went wrong (%s)\n", what, served ? "served" : "on the window's thread");
        std::exit(1);
    }
    return m;
}

struct FileState {
    ino_t inode = 0;
    qint64 modified = 0;
    qint64 size = 0;
};
FileState stateOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

struct Step {
    const char* name;
    bool quarter;  // on the record of a quarter of the size
};
const Step kSteps[] = {
    {"tidy at the first entry", false},  {"reading before asking", false}, {"reading before asking, 1/4", true},
    {"look-over at the end", false},     {"look-over at the end, 1/4", true},
};

// --child <step> <served 0|1> <record> <book>: one step of one side in a program folder of its own; prints
// "<seconds> <longest stall ms>".
int child(int argc, char** argv) {
    const int step = std::atoi(argv[2]);
    const bool served = std::atoi(argv[3]) != 0;
    QTemporaryDir home;
    qputenv("LUMARO_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    if (!QFile::copy(QString::fromLocal8Bit(argv[4]), faxlines::Path())) return 1;
    const QString bookPath = QString::fromLocal8Bit(argv[5]);
    db::Connection book(basCommon::MakeConnectString(bookPath));
    const faxlines::Job job{bookPath, u"1:1"_s, u"2026/12/01 09:00:00"_s, u"2026/12/20 10:00:00"_s, 1};
    const faxlines::Request request{1, 1, u"03-1111-2222"_s};
    const std::function<bool()> runs[] = {
        [&] { return faxlines::Record(job, request, u"folder:/srv/fax"_s).has_value(); },
        [&] { return faxlines::RecordsOf(job, {request}).has_value(); },
        [&] { return faxlines::RecordsOf(job, {request}).has_value(); },
        [&] {
            const FileState before = stateOf(faxlines::Path());
            const FileState after = faxlines::ForgetSettled(book) ? stateOf(faxlines::Path()) : FileState{};
            // Nothing in it is forgotten: it is not written again.
            return after.inode == before.inode && after.modified == before.modified && after.size == before.size;
        },
        [&] { return faxlines::ForgetSettled(book); },
    };
    const Measured m = watched(served, runs[step], kSteps[step].name);
    std::printf("%.4f %.2f\n", m.seconds, m.stallMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);
    benchlimit::start("lm_bench_fax_record", 900);
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? std::atoll(argv[1]) : kDefaultBytes;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
    if (bytes <= faxlines::kTidyAtBytes || bytes >= (qint64(64) << 20)) {
        std::fprintf(stderr, "the record must be larger than %lld bytes (the tidy) and smaller than 64 MiB\n",
                     qint64(faxlines::kTidyAtBytes));
        return 2;
    }
    QTemporaryDir dir;
    const QString book = dir.filePath(u"bench.lmdb"_s);
    testing_books::makeBook(dir, u"bench.lmdb"_s);
    const QString records[] = {dir.filePath(u"full.jsonl"_s), dir.filePath(u"quarter.jsonl"_s)};
    const QByteArray full = awaitedRecord(bytes);
    const QByteArray quarter = awaitedRecord(bytes / 4);
    for (const auto& [path, record] : {std::pair{records[0], &full}, std::pair{records[1], &quarter}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(*record) != record->size()) {
            std::fprintf(stderr, "lm_bench_fax_record: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("a record of %.1f MB (and %.1f MB) of other books' awaited requests, %d rounds\n", double(full.size()) / 1e6,
                double(quarter.size()) / 1e6, rounds);

    std::map<std::string, std::vector<double>> served, unserved, servedStall, unservedStall;
    for (int round = 0; round < rounds; ++round) {
        // The machine's own: served while the work only computes for two seconds (no memory, no file), so
        // a stall is the time the window's thread waited for a processor.
        const Measured floor = watched(true, [] {
            return servedwork::run([](const std::atomic<bool>&) {
                QElapsedTimer spin;
                spin.start();
                volatile double sum = 0;
                while (spin.elapsed() < 2000) sum = sum + 1;
                return true;
            });
        }, "the computing work");
        std::printf("round %d, served while the work only computes: longest stall %.1f ms\n", round + 1, floor.stallMs);
        for (int step = 0; step < int(std::size(kSteps)); ++step) {
            for (int side = 0; side < 2; ++side) {
                const bool isServed = (side + round) % 2 == 0;
                QProcess run;
                run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                run.start(QCoreApplication::applicationFilePath(),
                          {u"--child"_s, QString::number(step), QString::number(int(isServed)),
                           records[kSteps[step].quarter ? 1 : 0], book});
                const QList<QByteArray> figures =
                    run.waitForFinished(-1) && run.exitCode() == 0 ? run.readAllStandardOutput().trimmed().split(' ') : QList<QByteArray>();
                if (figures.size() != 2) {
                    std::fprintf(stderr, "lm_bench_fax_record: the child of %s did not finish\n", kSteps[step].name);
                    return 1;
                }
                const double seconds = figures[0].toDouble();
                const double stallMs = figures[1].toDouble();
                (isServed ? served : unserved)[kSteps[step].name].push_back(seconds);
                (isServed ? servedStall : unservedStall)[kSteps[step].name].push_back(stallMs);
                std::printf("round %d, %-27s %-24s %6.2f s, longest stall %7.1f ms\n", round + 1, kSteps[step].name,
                            isServed ? "served:" : "on the window's thread:", seconds, stallMs);
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nmedians: %-27s %9s %9s %7s %12s %14s\n", "", "served", "window's", "ratio", "stall served",
                "stall window's");
    double worst = 0;
    for (const Step& step : kSteps) {
        const double s = benchstats::median(served[step.name]);
        const double u = benchstats::median(unserved[step.name]);
        for (const double stall : servedStall[step.name]) worst = std::max(worst, stall);
        std::printf("         %-27s %7.2f s %7.2f s %7.2f %9.1f ms %11.1f ms\n", step.name, s, u, s / u,
                    benchstats::median(servedStall[step.name]), benchstats::median(unservedStall[step.name]));
    }
    const auto perMb = [&](const char* name, const QByteArray& record) {
        return benchstats::median(served[name]) / (double(record.size()) / 1e6) * 1000;
    };
    std::printf("cost a MB, served: reading %.1f ms (%.1f ms at 1/4), look-over %.1f ms (%.1f ms at 1/4)\n",
                perMb("reading before asking", full), perMb("reading before asking, 1/4", quarter),
                perMb("look-over at the end", full), perMb("look-over at the end, 1/4", quarter));
    if (worst > kGoalMs) {
        std::printf("GOAL MISSED: a served step stalled the window %.1f ms (goal %.0f ms)\n", worst, kGoalMs);
        return 3;
    }
    std::printf("goal met: no served step stalled the window over %.0f ms (longest %.1f ms)\n", kGoalMs, worst);
    return 0;
}
