// Reads a 100,000-row, 12-column CP932 CSV through the source reader, touching every value, and in the
// same run the same file through iconv (CP932 to UTF-8) piped into Python's csv module; the rounds take
// turns, the best of each counts, and the ratio baseline / reader is printed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/TimeLimit.h"
#include "platform/sources/SourceReader.h"
#include "platform/text/Cp932.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumns = 12;
constexpr double kGoal = 3.0;

// Names, kana, postcodes with leading zeros, addresses with commas in quotes, phone numbers, mail, dates,
// numbers, a quoted note with a doubled quote now and then, and some empty values.
QByteArray makeCsv(int rows) {
    QString text = u"姓,名,ｾｲ,ﾒｲ,郵便番号,住所,電話,メール,生年月日,年齢,会社,備考\r\n"_s;
    const QStringList family{u"山田"_s, u"佐藤"_s, u"髙橋"_s, u"鈴木"_s, u"渡邊"_s};
    const QStringList kana{u"ﾔﾏﾀﾞ"_s, u"ｻﾄｳ"_s, u"ﾀｶﾊｼ"_s, u"ｽｽﾞｷ"_s, u"ﾜﾀﾅﾍﾞ"_s};
    for (int i = 0; i < rows; ++i) {
        const int k = i % 5;
        text += family[k] + u',' + u"太郎%1"_s.arg(i % 97) + u',' + kana[k] + u",ﾀﾛｳ,"_s +
                u"%1-%2"_s.arg(i % 1000, 3, 10, QChar(u'0')).arg(i % 10000, 4, 10, QChar(u'0')) +
                u",\"東京都千代田区丸の内%1-%2, ルマロビル%3F\",0%4-1234-5678,user%5@example.jp,"_s.arg(i % 9 + 1)
                    .arg(i % 20 + 1)
                    .arg(i % 30 + 1)
                    .arg(i % 9 + 1)
                    .arg(i) +
                u"19%1/%2/%3,%4,"_s.arg(50 + i % 50).arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i % 28 + 1, 2, 10, QChar(u'0')).arg(20 + i % 60) +
                (i % 7 ? u"株式会社ルマロ"_s : QString()) + u',' +
                (i % 11 ? QString() : u"\"至急 \"\"DM\"\" 送付, 確認済\""_s) + u"\r\n"_s;
    }
    return text::toCp932(text);
}

struct Result {
    double seconds = -1;
    qint64 rows = 0, values = 0, chars = 0;
};

Result readThroughReader(const QString& path) {
    QElapsedTimer t;
    t.start();
    sources::SourceReader r;
    r.open(path);
    Result out;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        ++out.rows;
        for (int f = 0; f < r.fieldCount(); ++f) {
            const QVariant v = r.value(f);
            ++out.values;
            out.chars += v.isNull() ? 0 : v.toString().size();
        }
    }
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    return out;
}

// The whole pipeline, process starts included: what reading the file that way costs.
Result readThroughPython(const QString& path) {
    static const QString script = uR"(import csv, io, sys
rows = values = chars = 0
reader = csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", newline=""))
next(reader)
for rec in reader:
    rows += 1
    for v in rec:
        values += 1
        chars += len(v)
print(rows, values, chars)
)"_s;
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(u"/bin/sh"_s, {u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" | /usr/bin/python3 -c \"$2\""_s, u"sh"_s, path, script});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "iconv | python failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    Result out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 3) {
        out.rows = parts[0].toLongLong();
        out.values = parts[1].toLongLong();
        out.chars = parts[2].toLongLong();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_source_read", 120);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeCsv(rows)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%d rows x %d columns, %.1f MiB of CP932\n", rows, kColumns, double(f.size()) / 1048576.0);
    }
    Result bestReader, bestPython;
    for (int round = 0; round < 3; ++round) {
        const Result reader = readThroughReader(path);
        const Result python = readThroughPython(path);
        if (reader.rows != rows || reader.values != qint64(rows) * kColumns || python.rows != reader.rows ||
            python.values != reader.values || python.chars != reader.chars) {
            std::fprintf(stderr,
                         "round %d: the two readings differ: reader %lld rows, %lld values, %lld chars; "
                         "python %lld rows, %lld values, %lld chars\n",
                         round + 1, reader.rows, reader.values, reader.chars, python.rows, python.values, python.chars);
            return 1;
        }
        std::printf("round %d: reader %.3f s, iconv + python %.3f s\n", round + 1, reader.seconds, python.seconds);
        if (bestReader.seconds < 0 || reader.seconds < bestReader.seconds) bestReader = reader;
        if (bestPython.seconds < 0 || python.seconds < bestPython.seconds) bestPython = python;
    }
    const double ratio = bestPython.seconds / bestReader.seconds;
    std::printf("reader          %9.0f rows/s  %.3f s\n", rows / bestReader.seconds, bestReader.seconds);
    std::printf("iconv + python  %9.0f rows/s  %.3f s\n", rows / bestPython.seconds, bestPython.seconds);
    std::printf("ratio (python / reader) %.2f, goal at least %.1f: %s\n", ratio, kGoal, ratio >= kGoal ? "met" : "NOT MET");
    return 0;
}
