// Reads a 100,000-row (or N-row), 12-column CP932 CSV through the source reader, touching every value,
// and in the same run the same file through iconv (CP932 to UTF-8) piped into Python's csv module. Each
// side is a fresh process every round (as a user reads a file: once, in a new run), so both count their
// start and their first read of the file; the rounds take turns, alternating which side goes first, the
// best of each counts, and the ratio baseline / reader and each side's peak memory are printed.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/ChildRun.h"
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
    childrun::Timed timed;
    qint64 rows = 0, values = 0, chars = 0;
};

// In the child process: the file through the reader, every value; prints rows, values and characters.
int readChild(const QString& path) {
    sources::SourceReader r;
    r.open(path);
    qint64 rows = 0, values = 0, chars = 0;
    // As a transfer run reads a record: each value's text into that field's string.
    std::vector<QString> cells(size_t(r.fieldCount()));
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        ++rows;
        for (int f = 0; f < r.fieldCount(); ++f) {
            r.readText(f, cells[size_t(f)]);
            ++values;
            chars += cells[size_t(f)].size();
        }
    }
    std::printf("%lld %lld %lld\n", rows, values, chars);
    return 0;
}

// The whole pipeline, process starts included: what reading the file that way costs.
QStringList pythonCommand(const QString& path) {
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
    return {u"/bin/sh"_s, u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" | /usr/bin/python3 -c \"$2\""_s, u"sh"_s, path, script};
}

Result run(const QStringList& command, const QString& out) {
    Result r;
    r.timed = childrun::runProcess(command, out);
    QFile f(out);
    if (!r.timed.ok || !f.open(QIODevice::ReadOnly)) return r;
    const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
    if (parts.size() == 3) {
        r.rows = parts[0].toLongLong();
        r.values = parts[1].toLongLong();
        r.chars = parts[2].toLongLong();
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) return readChild(QString::fromLocal8Bit(argv[2]));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    benchlimit::start("lm_bench_source_read", 120 + rows / 5000);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.csv"_s), out = dir.filePath(u"out.txt"_s);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(makeCsv(rows)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%d rows x %d columns, %.1f MiB of CP932\n", rows, kColumns, double(f.size()) / 1048576.0);
    }
    const QStringList readerCommand{QCoreApplication::applicationFilePath(), u"--child"_s, path};
    Result bestReader, bestPython;
    for (int round = 0; round < 3; ++round) {
        Result reader, python;
        if (round % 2 == 0) {
            reader = run(readerCommand, out);
            python = run(pythonCommand(path), out);
        } else {
            python = run(pythonCommand(path), out);
            reader = run(readerCommand, out);
        }
        if (!reader.timed.ok || !python.timed.ok || reader.rows != rows || reader.values != qint64(rows) * kColumns ||
            python.rows != reader.rows || python.values != reader.values || python.chars != reader.chars) {
            std::fprintf(stderr,
                         "round %d: a side failed or the two readings differ: reader %lld rows, %lld values, %lld chars; "
                         "python %lld rows, %lld values, %lld chars\n",
                         round + 1, reader.rows, reader.values, reader.chars, python.rows, python.values, python.chars);
            return 1;
        }
        std::printf("round %d: reader %.3f s (%.1f MiB), iconv + python %.3f s (%.1f MiB)\n", round + 1,
                    reader.timed.seconds, reader.timed.peakMiB, python.timed.seconds, python.timed.peakMiB);
        std::fflush(stdout);
        if (bestReader.timed.seconds < 0 || reader.timed.seconds < bestReader.timed.seconds) bestReader = reader;
        if (bestPython.timed.seconds < 0 || python.timed.seconds < bestPython.timed.seconds) bestPython = python;
    }
    const double ratio = bestPython.timed.seconds / bestReader.timed.seconds;
    std::printf("reader          %9.0f rows/s  %.3f s  %.1f MiB\n", rows / bestReader.timed.seconds,
                bestReader.timed.seconds, bestReader.timed.peakMiB);
    std::printf("iconv + python  %9.0f rows/s  %.3f s  %.1f MiB\n", rows / bestPython.timed.seconds,
                bestPython.timed.seconds, bestPython.timed.peakMiB);
    std::printf("ratio (python / reader) %.2f, goal at least %.1f: %s\n", ratio, kGoal, ratio >= kGoal ? "met" : "NOT MET");
    return ratio >= kGoal ? 0 : 2;
}
