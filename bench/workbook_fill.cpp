// Writes an address list of 12 typed columns as an Excel 97-2003 workbook through the document layer
// (addWorkbook, setCells in blocks of 1,000 rows, saveAs) beside LibreOffice converting the same rows, as a
// UTF-8 CSV, in one `soffice --headless --convert-to xls` call (its start included). Both write a full .xls
// sheet: a heading and 65,535 records. The two alternate over three rounds; the best of each counts. Then it
// fills 100,000 records into a workbook (no save: an .xls sheet does not hold them) and prints the time.
//   QT_QPA_PLATFORM=offscreen build/bench/lm_bench_workbook_fill
//   QT_QPA_PLATFORM=offscreen build/bench/lm_bench_workbook_fill fill 20000   # only the fill, of 20,000 records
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

#include <sys/resource.h>
#include <unistd.h>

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

// The baseline: soffice converting the CSV, with a profile of its own. Returns the seconds.
double convert(const QString& csv, const QString& profile, const QString& out) {
    const benchsoffice::Run run = benchsoffice::convert({csv}, u"xls"_s, profile, out, {u"--infilter=CSV:44,34,76,1"_s});
    if (!run.error.isEmpty()) fail(run.error);
    if (QDir(out).entryList({u"*.xls"_s}, QDir::Files).isEmpty()) fail(u"soffice wrote no workbook"_s);
    return run.seconds;
}

// The peak resident memory of this process's soffice (kB), from /proc.
long sofficePeak() {
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(u"/proc/"_s + entry + u"/status"_s);
        if (!status.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = status.readAll();
        if (!text.contains("Name:\tsoffice.bin") || !text.contains(QByteArray("\nPPid:\t" + QByteArray::number(::getpid()) + '\n')))
            continue;
        const qsizetype at = text.indexOf("VmHWM:");
        if (at >= 0) return text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_workbook_fill", 600);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    try {
        office::start()->addWorkbook()->close();
    } catch (const office::Error& e) {
        fail(u"no spreadsheet: "_s + e.description());
    }
    if (argc == 3 && QByteArrayView(argv[1]) == "fill") {
        const int records = std::max(1, std::atoi(argv[2]));
        std::printf("fill of %d records x 12 columns in blocks of %d: %.2f s\n", records, kBlock, fill(records, QString()));
        office::shutdown();
        return 0;
    }
    const QString csv = writeCsv(dir.filePath(u"addresses.csv"_s));
    // A warm profile for the baseline, as Lumaro's own is seeded: its first start is not what is measured.
    const QString profile = dir.filePath(u"lo-profile"_s);
    convert(csv, profile, dir.filePath(u"warm"_s));
    std::vector<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        const QString out = dir.filePath(u"round%1"_s.arg(round));
        QDir().mkpath(out);
        ours.push_back(fill(kSheetRecords, out + u"/lumaro.xls"_s));
        theirs.push_back(convert(csv, profile, out + u"/soffice"_s));
        std::printf("round %d: addWorkbook + setCells + saveAs %.2f s, soffice --convert-to xls %.2f s\n", round + 1,
                    ours.back(), theirs.back());
        std::fflush(stdout);
    }
    const double best = *std::min_element(ours.begin(), ours.end());
    const double base = *std::min_element(theirs.begin(), theirs.end());
    std::printf("best: layer %.2f s (%.0f rows/s), baseline %.2f s, ratio layer/baseline %.2f (goal <= 1)\n", best,
                (kSheetRecords + 1) / best, base, best / base);
    const double big = fill(kFillRecords, QString());
    std::printf("fill of %d records x 12 columns in blocks of %d: %.2f s (goal < 10 s)\n", kFillRecords, kBlock, big);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: Lumaro's side %.1f MiB, its soffice %.1f MiB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0, static_cast<double>(sofficePeak()) / 1024.0);
    office::shutdown();
    return 0;
}
