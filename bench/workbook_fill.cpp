// Writes an address list of 12 typed columns as an Excel 97-2003 workbook through the document layer
// (addWorkbook, setCells in blocks of 1,000 rows, saveAs) beside LibreOffice converting the same rows, as a
// UTF-8 CSV, in one `soffice --headless --convert-to xls` call. Both write a full .xls sheet: a heading and
// 65,535 records. Each side is a process of its own that starts its own LibreOffice (ours a fresh copy of this
// program, --child), so both count the same start; three rounds alternate which goes first and the best of
// each counts. Then it fills 100,000 records into a workbook (no save: an .xls sheet does not
// hold them) and prints the time of the fill.
//   QT_QPA_PLATFORM=offscreen build/bench/lm_bench_workbook_fill
//   QT_QPA_PLATFORM=offscreen build/bench/lm_bench_workbook_fill fill 20000   # only the fill, of 20,000 records
#include "bench/ChildRun.h"
#include "bench/SofficeBaseline.h"
#include "bench/TimeLimit.h"
#include "platform/document/Office.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheetRecords = 65535;  // with the heading, a full Excel 97-2003 sheet
constexpr int kFillRecords = 100000;
constexpr int kBlock = 1000;
constexpr int kRounds = 3;

[[noreturn]] void fail(const QString& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "lm_bench_workbook_fill: FAILED: %s\n", qPrintable(why));
    office::shutdown();
    std::exit(1);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

QVariantList heading() {
    return {u"番号"_s, u"姓"_s, u"名"_s, u"カナ"_s, u"郵便番号"_s, u"住所"_s,
            u"電話"_s, u"生年月日"_s, u"登録日時"_s, u"DM"_s, u"金額"_s, u"備考"_s};
}

QVariantList record(int no) {
    return {no,
            u"佐藤"_s,
            u"花子%1"_s.arg(no),
            u"ｻﾄｳ ﾊﾅｺ"_s,
            u"0%1-%2"_s.arg(no % 100, 2, 10, QChar(u'0')).arg(no % 10000, 4, 10, QChar(u'0')),
            u"東京都千代田区神田%1丁目%2番%3号"_s.arg(no % 9 + 1).arg(no % 30 + 1).arg(no % 12 + 1),
            u"03-1234-%1"_s.arg(no % 10000, 4, 10, QChar(u'0')),
            QDate(1950, 1, 1).addDays(no % 20000),
            QDateTime(QDate(2020, 4, 1).addDays(no % 1000), QTime(9, 0).addSecs(no % 30000)),
            no % 3 != 0,
            (no % 1000) * 12.5,
            no % 11 == 0 ? QVariant() : QVariant(u"いつもお世話になっております。"_s)};
}

QString csvValue(const QVariant& v) {
    if (!v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(u"yyyy/MM/dd"_s);
    case QMetaType::QDateTime: return v.toDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s);
    case QMetaType::Bool: return v.toBool() ? u"TRUE"_s : u"FALSE"_s;
    default: return v.toString();
    }
}

QString writeCsv(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) fail(file);
    auto line = [&](const QVariantList& values) {
        QStringList texts;
        for (const QVariant& v : values) texts << csvValue(v);
        f.write((texts.join(u',') + u"\r\n"_s).toUtf8());
    };
    line(heading());
    for (int no = 1; no <= kSheetRecords; ++no) line(record(no));
    return file;
}

// Lumaro: the records in blocks, as an export writes them. Returns the seconds.
double fill(int records, const QString& file) {
    QElapsedTimer clock;
    clock.start();
    auto book = office::start()->addWorkbook();
    book->setSheetName(u"アドレス"_s);
    book->setCells(0, 0, {heading()});
    std::vector<QVariantList> rows;
    for (int no = 1; no <= records; ++no) {
        rows.push_back(record(no));
        if (rows.size() == kBlock || no == records) {
            book->setCells(no - static_cast<int>(rows.size()) + 1, 0, rows);
            rows.clear();
        }
    }
    if (!file.isEmpty()) book->saveAs(file);
    book->close();
    return seconds(clock);
}

// --child <file or -> <records>: our side in a process of its own. It starts the spreadsheet as the program
// does, fills (and saves, unless "-"), then ends it; prints the seconds of the start and of the fill.
int fillChild(char** argv) {
    int one = 1;  // only the program name
    QCoreApplication app(one, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;
    clock.start();
    try {
        office::start();
    } catch (const office::Error& e) {
        fail(u"no spreadsheet: "_s + e.description());
    }
    const double started = seconds(clock);
    const double filled = fill(QByteArray(argv[3]).toInt(), file == u"-"_s ? QString() : file);
    office::shutdown();
    std::printf("%.6f %.6f\n", started, filled);
    return 0;
}

struct Side {
    childrun::Timed timed;
    double start = 0, fill = 0;  // ours only: its spreadsheet's start, the fill and save
};

// Ours: a fresh copy of this program.
Side fillRound(int records, const QString& file, const QString& report) {
    Side side;
    side.timed = childrun::runProcess(
        {QCoreApplication::applicationFilePath(), u"--child"_s, file.isEmpty() ? u"-"_s : file, QString::number(records)},
        report);
    if (!side.timed.ok) fail(u"the fill's process failed"_s);
    const QList<QByteArray> parts = childrun::words(report);
    if (parts.size() != 2) fail(u"the fill's process reported nothing"_s);
    side.start = parts[0].toDouble();
    side.fill = parts[1].toDouble();
    if (!file.isEmpty() && !QFile::exists(file)) fail(u"the fill wrote no workbook"_s);
    return side;
}

// The baseline: soffice converting the CSV, with its profile (a user's, used before).
Side convertRound(const QString& csv, const QString& profile, const QString& out, const QString& log) {
    QDir().mkpath(out);
    Side side;
    side.timed = childrun::runProcess(
        benchsoffice::convertCommand({csv}, u"xls"_s, profile, out, {u"--infilter=CSV:44,34,76,1"_s}), log);
    if (!side.timed.ok) fail(u"soffice failed: "_s + childrun::text(log));
    if (QDir(out).entryList({u"*.xls"_s}, QDir::Files).isEmpty()) fail(u"soffice wrote no workbook"_s);
    return side;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) return fillChild(argv);
    benchlimit::start("lm_bench_workbook_fill", 600);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (argc == 3 && QByteArrayView(argv[1]) == "fill") {
        try {
            office::start()->addWorkbook()->close();
        } catch (const office::Error& e) {
            fail(u"no spreadsheet: "_s + e.description());
        }
        const int records = std::max(1, std::atoi(argv[2]));
        std::printf("fill of %d records x 12 columns in blocks of %d: %.2f s\n", records, kBlock, fill(records, QString()));
        office::shutdown();
        return 0;
    }
    const QString csv = writeCsv(dir.filePath(u"addresses.csv"_s));
    const QString report = dir.filePath(u"fill.txt"_s), log = dir.filePath(u"soffice.log"_s);
    // A few records on each side first, untimed: the programs and fonts read from disk once for both, and the
    // baseline's profile made (ours makes a new one every start, as the program does).
    const QString profile = dir.filePath(u"lo-profile"_s);
    fillRound(10, dir.filePath(u"warm.xls"_s), report);
    convertRound(csv, profile, dir.filePath(u"warm"_s), log);
    Side best;
    childrun::Rounds oursRounds, theirsRounds;
    for (int round = 0; round < kRounds; ++round) {
        const QString out = dir.filePath(u"round%1"_s.arg(round));
        QDir().mkpath(out);
        const bool oursFirst = round % 2 == 0;
        Side ours, theirs;
        if (!oursFirst) theirs = convertRound(csv, profile, out + u"/soffice"_s, log);
        ours = fillRound(kSheetRecords, out + u"/lumaro.xls"_s, report);
        if (oursFirst) theirs = convertRound(csv, profile, out + u"/soffice"_s, log);
        std::printf("round %d (%s first): addWorkbook + setCells + saveAs %.2f s (in it the spreadsheet's start %.2f s, "
                    "fill + save %.2f s; %.1f MiB), soffice --convert-to xls %.2f s (%.1f MiB)\n",
                    round + 1, oursFirst ? "ours" : "soffice", ours.timed.seconds, ours.start, ours.fill,
                    ours.timed.peakMiB, theirs.timed.seconds, theirs.timed.peakMiB);
        std::fflush(stdout);
        if (oursRounds.add(ours.timed)) best = ours;
        theirsRounds.add(theirs.timed);
    }
    const childrun::Timed& base = theirsRounds.best;
    std::printf("best: layer %.2f s (%.0f rows/s; its spreadsheet's start %.2f s), baseline %.2f s, ratio "
                "layer/baseline %.2f (goal <= 1)\n",
                best.timed.seconds, (kSheetRecords + 1) / best.timed.seconds, best.start, base.seconds,
                best.timed.seconds / base.seconds);
    const Side big = fillRound(kFillRecords, QString(), report);
    std::printf("fill of %d records x 12 columns in blocks of %d: %.2f s (goal < 10 s; with the process and its "
                "spreadsheet's start %.2f s, %.1f MiB)\n",
                kFillRecords, kBlock, big.fill, big.timed.seconds, big.timed.peakMiB);
    std::printf("peak resident memory (the largest process of each side, a sheet of %d): ours %.1f MiB, soffice "
                "%.1f MiB\n",
                kSheetRecords, oursRounds.peakMiB, theirsRounds.peakMiB);
    return 0;
}
