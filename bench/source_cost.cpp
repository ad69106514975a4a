// Files shaped to cost beyond their size, each opened (and walked), shown in the data check and imported, in
// a process of its own beside the same work on a small ordinary file of its kind (the process's floor): a
// CSV header of 10 MB of commas, a header of the most names over one-value lines (1 MB), workbooks of many
// small sheets (1 MB and 10 MB) and of one-cell sheets (10 MB and 20 MB), one record of short values (10 MB
// and 100 MB) and records of short values at the longest a record may be (10 MB and 100 MB), lines all held
// back for their one key (one value at 10 MB, two at 10 and 50 MB, the widest rows) and a workbook of 1,002
// sheets of one name. Each side's peak above the floor must stay within 64 MiB and 20 times the file, and
// the time of the larger of two sizes within twice its share of the smaller's (time linear in the size).
// Rounds alternate which side goes first; the best time and the highest peak of each count. The import maps
// the benchmark book's twelve fields keyed on the eighth column, which these files leave empty: every record
// of two characters or more shares that key with the others and is held back for the manual screen, the
// run's costliest path.
#include "bench/CheckShown.h"
#include "bench/ChildRun.h"
#include "bench/ManySheets.h"
#include "bench/TimeLimit.h"
#include "bench/XferSides.h"
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "platform/sources/SourceReader.h"
#include "platform/sources/testing/BiffBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kFloorMiB = 64.0, kPerFileByte = 20.0;  // the bound: 64 MiB and 20 times the file
constexpr double kLinearGoal = 2.0;                       // larger size's time per byte / smaller's
constexpr double kNoiseSeconds = 0.05;

// --- the children ---------------------------------------------------------------------------------------

// Opens the source and reads every record of every table, each held value into its field's string, as a
// run does. Prints the values read; a refusal is printed too (the work done).
int openChild(const QString& path) {
    sources::SourceReader reader;
    try {
        reader.open(path);
    } catch (const sources::SourceError& e) {
        std::printf("refused: %s\n", qPrintable(e.message().left(200)));
        return 0;
    }
    qint64 values = 0;
    std::vector<QString> cells;
    for (const QString& table : reader.tableNames()) {
        reader.setRecordSource(table);
        cells.resize(size_t(reader.fieldCount()));
        for (reader.moveFirst(); !reader.eof(); reader.moveNext()) {
            const int held = reader.heldFieldCount();
            for (int f = 0; f < held; ++f) reader.readText(f, cells[size_t(f)]);
            values += held;
        }
    }
    std::printf("%lld values\n", values);
    return 0;
}

// The data check window (offscreen) on the source, as its source window's check button shows it, at its
// largest count (15 lines a block), then closed.
int checkChild(const QString& path) {
    size_t rows = 0;
    const QStringList said = benchcheck::showCheck(path, [&](Check_data* check) {
        // It fills once it shows (5 lines a block), handling its events meanwhile: as a user waits for it.
        while (check->filling()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QComboBox* count = check->findChild<QComboBox*>();
        count->setCurrentIndex(count->count() - 1);
        Q_EMIT count->activated(count->count() - 1);
        rows = check->checkRows().size();
        check->close();
    });
    // A source refused, or the rows past those shown: the window's last message.
    if (!said.isEmpty())
        std::printf("%zu rows, said: %s\n", rows, qPrintable(said.last().left(200)));
    else
        std::printf("%zu rows\n", rows);
    return 0;
}

// --- the files ------------------------------------------------------------------------------------------

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes `piece` over and over after `head` until the file holds `size` bytes (the last piece cut short).
bool writeRepeated(const QString& path, const QByteArray& head, const QByteArray& piece, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size()) return false;
    const QByteArray block = piece.repeated(std::max<qsizetype>(1, (1 << 20) / piece.size()));
    for (qint64 written = head.size(); written < size;) {
        const qint64 n = std::min<qint64>(block.size(), size - written);
        if (f.write(block.constData(), n) != n) return false;
        written += n;
    }
    return true;
}

struct Shape {
    QString name;
    QString path;
    QString floor;  // the small ordinary file of its kind
    QStringList ops;
    QString pairWith;  // the smaller size of the same shape, for the time per byte
    qint64 size = 0;
};

// --- the rounds -----------------------------------------------------------------------------------------

struct Side {
    childrun::Rounds rounds;
    QString said;
    double workSeconds = -1;  // the best round's time of the work itself, without the process's start
};

void turn(Side& side, const QStringList& command, const QString& out) {
    const childrun::Timed t = childrun::runProcess(command, out);
    if (t.ok) side.rounds.add(t);
    QStringList lines = childrun::text(out).trimmed().split(u'\n');
    const QString work = lines.takeLast();
    side.said = lines.join(u' ').left(100);
    const double seconds = work.section(u' ', 1, 1).toDouble();
    if (t.ok && work.startsWith(u"work ") && (side.workSeconds < 0 || seconds < side.workSeconds))
        side.workSeconds = seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        const QString op = QString::fromLocal8Bit(argv[2]), path = QString::fromLocal8Bit(argv[4]);
        QElapsedTimer work;
        work.start();
        int code = 0;
        if (op == u"open")
            code = openChild(path);
        else if (op == u"check")
            code = checkChild(path);
        else
            code = xferside::runChild(xfer::ImportMode, QString::fromLocal8Bit(argv[3]), path, QString::fromLocal8Bit(argv[5]));
        std::printf("work %.4f s\n", double(work.nsecsElapsed()) / 1e9);
        return code;
    }
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: lm_bench_source_cost [rounds [shape]]\n");
        return 2;
    }
    benchlimit::start("lm_bench_source_cost", 600 * rounds);
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the data check's window, in the children
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString emptyBook = xferside::prepareFolder(dir);
    const auto file = [&](const QString& name) { return dir.filePath(name); };

    // The floors: a list of 100 short lines, a workbook of one small sheet.
    const QString smallCsv = file(u"small.csv"_s), smallXls = file(u"small.xls"_s);
    bool made = writeRepeated(smallCsv, "name,mail\r\n", "Yamada,a@example.jp\r\n", 11 + 100 * 21);
    made = made && writeFile(smallXls, biffbuild::largeCompound(biffbuild::bookStream(
                                           {biffbuild::label(0, 0, "a") + biffbuild::number(1, 0, 1)}, {}, {"S"})));
    constexpr qint64 MB = 1000000;
    const QByteArray mostNames = QByteArray(16383, ',') + "\r\n";
    // A record at the longest, its first value of two characters (an import drops a record of fewer).
    const QByteArray shortValues = "ab," + QByteArray("a,").repeated((4 << 20) / 2 - 8) + "\r\n";
    made = made && writeRepeated(file(u"header.csv"_s), {}, ",", 10 * MB);
    made = made && writeRepeated(file(u"wide.csv"_s), mostNames, "77\r\n", 1 * MB);
    made = made && writeRepeated(file(u"record10.csv"_s), "name\r\n", "a,", 10 * MB);
    made = made && writeRepeated(file(u"record100.csv"_s), "name\r\n", "a,", 100 * MB);
    made = made && writeRepeated(file(u"records10.csv"_s), "name\r\n", shortValues, 10 * MB);
    made = made && writeRepeated(file(u"records100.csv"_s), "name\r\n", shortValues, 100 * MB);
    // Lines whose key (the eighth column) is empty, every one held back: one value, two, the widest row.
    const QByteArray widestRow = QByteArray(16383, ',') + "ab\r\n";
    made = made && writeRepeated(file(u"one10.csv"_s), "name\r\n", "77\r\n", 10 * MB);
    made = made && writeRepeated(file(u"two10.csv"_s), "a,b\r\n", "a,b\r\n", 10 * MB);
    made = made && writeRepeated(file(u"two50.csv"_s), "a,b\r\n", "a,b\r\n", 50 * MB);
    made = made && writeRepeated(file(u"widest10.csv"_s), mostNames, widestRow, 10 * MB);
    // 1,002 sheets of one name, the first of 5,000 rows: a walk by name would read it once for each.
    QList<QByteArray> sameNamed(1002);
    sameNamed[0] = biffbuild::label(0, 0, "name");
    for (quint16 row = 1; row <= 5000; ++row) sameNamed[0] += biffbuild::number(row, 0, row);
    made = made && writeFile(file(u"samename.xls"_s), biffbuild::largeCompound(biffbuild::bookStream(
                                                          sameNamed, {}, QList<QByteArray>(1002, "S"))));
    made = made && writeFile(file(u"sheets1.xls"_s), benchsheets::manySheets(1 * MB));
    made = made && writeFile(file(u"sheets10.xls"_s), benchsheets::manySheets(10 * MB));
    made = made && writeFile(file(u"cells10.xls"_s), benchsheets::manySheets(10 * MB, true));
    made = made && writeFile(file(u"cells20.xls"_s), benchsheets::manySheets(20 * MB, true));
    if (!made) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }
    const QStringList all{u"open"_s, u"check"_s, u"import"_s};
    std::vector<Shape> shapes = {
        {u"header of 10 MB of commas"_s, file(u"header.csv"_s), smallCsv, all, {}},
        {u"16,384 names over 1 MB of lines"_s, file(u"wide.csv"_s), smallCsv, all, {}},
        {u"small sheets, 1 MB"_s, file(u"sheets1.xls"_s), smallXls, all, {}},
        {u"small sheets, 10 MB"_s, file(u"sheets10.xls"_s), smallXls, all, u"small sheets, 1 MB"_s},
        {u"one-cell sheets, 10 MB"_s, file(u"cells10.xls"_s), smallXls, all, {}},
        {u"one-cell sheets, 20 MB"_s, file(u"cells20.xls"_s), smallXls, all, u"one-cell sheets, 10 MB"_s},
        {u"one record, 10 MB"_s, file(u"record10.csv"_s), smallCsv, all, {}},
        {u"one record, 100 MB"_s, file(u"record100.csv"_s), smallCsv, all, u"one record, 10 MB"_s},
        {u"4 MiB records, 10 MB"_s, file(u"records10.csv"_s), smallCsv, all, {}},
        {u"4 MiB records, 100 MB"_s, file(u"records100.csv"_s), smallCsv, all, u"4 MiB records, 10 MB"_s},
        {u"one-value lines held, 10 MB"_s, file(u"one10.csv"_s), smallCsv, all, {}},
        {u"two-value lines held, 10 MB"_s, file(u"two10.csv"_s), smallCsv, all, {}},
        {u"two-value lines held, 50 MB"_s, file(u"two50.csv"_s), smallCsv, all, u"two-value lines held, 10 MB"_s},
        {u"16,384-wide rows held, 10 MB"_s, file(u"widest10.csv"_s), smallCsv, all, {}},
        {u"1,002 sheets of one name"_s, file(u"samename.xls"_s), smallXls, all, {}},
    };
    // A second argument keeps only the shapes whose names hold it (and the smaller size each is paired with).
    if (argc > 2) {
        const QString only = QString::fromLocal8Bit(argv[2]);
        QStringList kept;
        for (const Shape& s : shapes)
            if (s.name.contains(only)) kept << s.name << s.pairWith;
        std::erase_if(shapes, [&](const Shape& s) { return !kept.contains(s.name); });
    }
    for (Shape& s : shapes) s.size = QFileInfo(s.path).size();

    const QString self = QCoreApplication::applicationFilePath(), out = file(u"out.txt"_s);
    const QString target = file(u"target.lmdb"_s);
    // The import marks the source's first table as beginning with names ("-" for a source refused).
    QHash<QString, QString> firstTables;
    for (const Shape& s : shapes) {
        for (const QString& path : {s.path, s.floor}) {
            if (firstTables.contains(path)) continue;
            try {
                sources::SourceReader r;
                r.open(path);
                firstTables.insert(path, r.tableNames().value(0));
            } catch (const std::exception&) {
                firstTables.insert(path, u"-"_s);
            }
        }
    }
    const auto command = [&](const QString& op, const QString& path) {
        return QStringList{self, u"--child"_s, op, target, path, firstTables.value(path)};
    };
    // [shape][op] and its floor.
    std::vector<std::vector<Side>> sides(shapes.size(), std::vector<Side>(3)), floors(shapes.size(), std::vector<Side>(3));
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        std::fflush(stdout);
        for (size_t s = 0; s < shapes.size(); ++s) {
            for (int o = 0; o < 3; ++o) {
                const QString& op = shapes[s].ops[o];
                for (int k = 0; k < 2; ++k) {
                    const bool shapeTurn = (k == 0) == (round % 2 == 0);
                    if (op == u"import" && !(QFile::remove(target), QFile::copy(emptyBook, target))) {
                        std::fprintf(stderr, "cannot copy the book\n");
                        return 1;
                    }
                    if (shapeTurn)
                        turn(sides[s][size_t(o)], command(op, shapes[s].path), out);
                    else
                        turn(floors[s][size_t(o)], command(op, shapes[s].floor), out);
                }
            }
        }
    }

    bool met = true, failed = false;
    std::printf("\n%-32s %-6s %9s %9s %10s %10s  %s\n", "file", "work", "time", "floor", "peak-floor", "bound", "what it said");
    for (size_t s = 0; s < shapes.size(); ++s) {
        const double bound = kFloorMiB + kPerFileByte * double(shapes[s].size) / kMiB;
        for (int o = 0; o < 3; ++o) {
            const Side& side = sides[s][size_t(o)];
            const Side& floor = floors[s][size_t(o)];
            if (!side.rounds.best.ok || !floor.rounds.best.ok) {
                std::printf("%-32s %-6s FAILED (%s)\n", qPrintable(shapes[s].name), qPrintable(shapes[s].ops[o]),
                            qPrintable(side.said));
                failed = true;
                continue;
            }
            const double above = side.rounds.peakMiB - floor.rounds.peakMiB;
            const bool within = above <= bound;
            met = met && within;
            std::printf("%-32s %-6s %7.2f s %7.2f s %6.1f MiB %6.0f MiB%s  %s\n", qPrintable(shapes[s].name),
                        qPrintable(shapes[s].ops[o]), side.rounds.best.seconds, floor.rounds.best.seconds, above, bound,
                        within ? "" : " OVER", qPrintable(side.said));
        }
    }
    // Time linear: the larger file's work (without the process's start), per byte, against the smaller's.
    for (size_t s = 0; s < shapes.size(); ++s) {
        if (shapes[s].pairWith.isEmpty()) continue;
        size_t small = 0;
        while (shapes[small].name != shapes[s].pairWith) ++small;
        for (int o = 0; o < 3; ++o) {
            const auto net = [&](size_t k) { return std::max(0.001, sides[k][size_t(o)].workSeconds); };
            const double ratio = (net(s) / double(shapes[s].size)) / (net(small) / double(shapes[small].size));
            // A refused file's work is the same at any size: a few milliseconds, where a ratio says nothing.
            const bool linear = ratio <= kLinearGoal || net(s) < kNoiseSeconds;
            met = met && linear;
            std::printf("%-32s %-6s work %.3f s, %.3f s at %s: time per byte %.2f x (goal <= %.1f)%s\n",
                        qPrintable(shapes[s].name), qPrintable(shapes[s].ops[o]), net(s), net(small),
                        qPrintable(shapes[small].name), ratio, kLinearGoal, linear ? "" : " NOT LINEAR");
        }
    }
    if (failed) return 1;
    std::printf("%s\n", met ? "bounds held" : "BOUNDS NOT HELD");
    return met ? 0 : 2;
}
