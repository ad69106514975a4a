// The automatic import and merge runs on 100,000 records, beside the sqlite3 program doing the plain
// equivalent in the same run: import 100,000 CP932 CSV rows (12 fields) into an empty book; merge
// 100,000 rows keyed on two fields into a book of 100,000 addresses, half of them matching. The rounds
// take turns, the best of each counts; the ratio run / sqlite3 and the peak memory are printed.
#include "bench/TimeLimit.h"
#include "lm_dataxfer/TransferRun.h"
#include "lm_dbbuild/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/text/Cp932.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double kImportGoal = 3.0, kMergeGoal = 5.0, kMemoryGoalMiB = 500.0;
const QStringList kIds{u"NAME1"_s, u"NAME2"_s, u"KANA1"_s, u"KANA2"_s, u"ZIP"_s,     u"ADDR"_s,
                       u"TEL"_s,   u"MAIL1"_s, u"BIRTH"_s, u"AGE"_s,   u"COMPANY"_s, u"NOTE"_s};

QList<FieldGridRow> benchFields() {
    using namespace testing_books;
    return {textField(u"NAME1"_s, u"姓"_s, 20),   textField(u"NAME2"_s, u"名"_s, 20),
            textField(u"KANA1"_s, u"ｾｲ"_s, 20),   textField(u"KANA2"_s, u"ﾒｲ"_s, 20),
            textField(u"ZIP"_s, u"郵便番号"_s, 8), textField(u"ADDR"_s, u"住所"_s, 100),
            textField(u"TEL"_s, u"電話"_s, 20),   textField(u"MAIL1"_s, u"メール"_s, 100),
            typedField(u"BIRTH"_s, u"生年月日"_s, u"日付"_s), typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
            textField(u"COMPANY"_s, u"会社"_s, 50), typedField(u"NOTE"_s, u"備考"_s, u"メモ"_s)};
}

// Row i of a list: names, kana, postcode and phone with leading zeros, an address with a comma in quotes,
// a mail address, a date, a number, a company now and then, a quoted note with a doubled quote now and then.
QString row(int i, int variant) {
    static const QStringList family{u"山田"_s, u"佐藤"_s, u"髙橋"_s, u"鈴木"_s, u"渡邊"_s};
    static const QStringList kana{u"ﾔﾏﾀﾞ"_s, u"ｻﾄｳ"_s, u"ﾀｶﾊｼ"_s, u"ｽｽﾞｷ"_s, u"ﾜﾀﾅﾍﾞ"_s};
    const int k = i % 5;
    return family[k] + u',' + u"太郎%1"_s.arg((i + variant) % 97) + u',' + kana[k] + u",ﾀﾛｳ,"_s +
           u"%1-%2"_s.arg(i % 1000, 3, 10, QChar(u'0')).arg(i % 10000, 4, 10, QChar(u'0')) +
           u",\"東京都千代田区丸の内%1-%2, ルマロビル%3F\",0%4-%5,user%6@example.jp,"_s.arg(i % 9 + 1)
               .arg(i % 20 + 1)
               .arg((i + variant) % 30 + 1)
               .arg(i % 9 + 1)
               .arg(i % 100000000, 8, 10, QChar(u'0'))
               .arg(i) +
           u"19%1/%2/%3,%4,"_s.arg(50 + i % 50).arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i % 28 + 1, 2, 10, QChar(u'0'))
               .arg(20 + (i + variant) % 60) +
           (i % 7 ? u"株式会社ルマロ"_s : QString()) + u',' +
           (i % 11 ? QString() : u"\"至急 \"\"DM\"\" 送付, 確認済\""_s) + u"\r\n"_s;
}

bool writeCsv(const QString& path, int first, int count, int variant) {
    QString text = u"姓,名,ｾｲ,ﾒｲ,郵便番号,住所,電話,メール,生年月日,年齢,会社,備考\r\n"_s;
    for (int i = first; i < first + count; ++i) text += row(i, variant);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text::toCp932(text)) > 0;
}

xfer::RunJob makeJob(xfer::TransferMode mode, const QString& csv, db::Connection& book) {
    xfer::RunJob job;
    job.mode = mode;
    job.sources = {csv};
    job.headerFlags.setHasHeader(csv, QFileInfo(csv).completeBaseName() + u"#csv"_s, true);
    job.errorFileName = u"20050131060553.CSV"_s;
    job.errorFilePath = QDir(qEnvironmentVariable("LUMARO_HOME")).filePath(u"data/"_s + job.errorFileName);
    for (db::Recordset rs = book.query(u"select field_id,field_name,field_size,attr from FIELD"_s); !rs.eof(); rs.moveNext()) {
        const int size = rs.value(2).toInt();
        job.fields.push_back({rs.text(u"FIELD_NAME"_s), rs.text(u"FIELD_ID"_s), QString::number(size > 0 ? size : 2000),
                              rs.text(u"ATTR"_s), u"0"_s});
    }
    for (const QString& id : kIds) {
        xfer::MappingRow r;
        r.names = id;
        r.ids = id;
        r.key = mode == xfer::ImportMode ? (id == u"MAIL1"_s ? u"-1"_s : u"0"_s)
                                         : (id == u"MAIL1"_s || id == u"TEL"_s ? u"-1"_s : u"0"_s);
        job.mapping.push_back(r);
    }
    return job;
}

struct Timed {
    double seconds = -1;
    qint64 check = -1;  // addresses (import) or addresses updated (merge)
};

Timed runOurs(xfer::TransferMode mode, const QString& bookPath, const QString& csv) {
    QElapsedTimer t;
    t.start();
    db::Connection book(db::makeConnectionString(bookPath, u"pw"_s));
    xfer::TransferRun run(book, makeJob(mode, csv, book), {});
    const xfer::TransferRun::Outcome o = run.run();
    Timed out;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    if (o != xfer::TransferRun::Outcome::Completed) return out;
    out.check = mode == xfer::ImportMode
                    ? book.scalar(u"select count(*) from address"_s).toLongLong()
                    : book.scalar(u"select count(*) from address_info where update_date is not null"_s).toLongLong();
    return out;
}

// iconv, then sqlite3: the CSV into a staging table, then INSERT … SELECT (import) or an index on the
// two keys and UPDATE … FROM (merge).
Timed runSqlite(xfer::TransferMode mode, const QString& bookPath, const QString& csv, const QString& work) {
    const QString converted = QDir(work).filePath(u"converted.csv"_s);
    QString columns, select, sets;
    for (int i = 0; i < kIds.size(); ++i) {
        columns += u',' + kIds[i];
        select += u",nullif(c%1,'')"_s.arg(i);
        sets += (i ? u","_s : QString()) + kIds[i] + u"=nullif(s.c%1,'')"_s.arg(i);
    }
    QString staging = u"create temp table staging(c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11);\n"
                      u".import --csv --skip 1 "_s + converted + u" staging\n"_s;
    QString script = u"begin;\n"_s + staging;
    if (mode == xfer::ImportMode) {
        script += u"insert into address(address_no"_s + columns + u") select rowid"_s + select + u" from staging;\n"_s +
                  u"insert into address_info(address_no,mark,create_date) select rowid,0,'2026/12/15' from staging;\n"_s +
                  u"update seqno set address=(select max(address_no) from address);\n"_s;
    } else {
        script += u"create index if not exists bench_keys on address(MAIL1,TEL);\n"_s
                  u"update address set "_s + sets + u" from staging s where address.MAIL1=s.c7 and address.TEL=s.c6;\n"_s +
                  u"update address_info set update_date='2026/12/15' where address_no in "
                  u"(select a.address_no from address a join staging s on a.MAIL1=s.c7 and a.TEL=s.c6);\n"_s;
    }
    script += u"commit;\nselect "_s +
              (mode == xfer::ImportMode ? u"count(*) from address;"_s
                                        : u"count(*) from address_info where update_date is not null;"_s) + u'\n';
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(u"/bin/sh"_s, {u"-c"_s, u"iconv -f CP932 -t UTF-8 \"$1\" > \"$2\" && sqlite3 -batch \"$3\""_s, u"sh"_s, csv,
                           converted, bookPath});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    Timed out;
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return out;
    }
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    out.check = p.readAllStandardOutput().trimmed().split('\n').last().toLongLong();
    return out;
}

bool copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

void keepBest(Timed& best, const Timed& t) {
    if (t.seconds >= 0 && (best.seconds < 0 || t.seconds < best.seconds)) best = t;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_xfer_run", 600);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toUtf8());
    QDir().mkpath(dir.filePath(u"home/data"_s));
    testing_books::makeBook(dir, u"empty.lmdb"_s, benchFields());
    const QString emptyBook = dir.filePath(u"empty.lmdb"_s), work = dir.path();
    const QString importCsv = dir.filePath(u"list.csv"_s), mergeCsv = dir.filePath(u"merge.csv"_s);
    // The merge list: its first half the book's addresses (rows/2 .. rows-1, other values), its second
    // half new ones.
    if (!writeCsv(importCsv, 0, rows, 0) || !writeCsv(mergeCsv, rows / 2, rows, 1)) {
        std::fprintf(stderr, "cannot write the lists\n");
        return 1;
    }
    const QString fullBook = dir.filePath(u"full.lmdb"_s);
    copyFile(emptyBook, fullBook);
    if (runOurs(xfer::ImportMode, fullBook, importCsv).check != rows) {
        std::fprintf(stderr, "the book of %d addresses was not made\n", rows);
        return 1;
    }
    std::printf("%d rows x 12 fields, merge keyed on MAIL1 and TEL, half matching; %d rounds\n", rows, rounds);

    Timed oursImport, sqlImport, oursMerge, sqlMerge;
    const QString target = dir.filePath(u"target.lmdb"_s);
    for (int round = 0; round < rounds; ++round) {
        copyFile(emptyBook, target);
        keepBest(oursImport, runOurs(xfer::ImportMode, target, importCsv));
        copyFile(emptyBook, target);
        keepBest(sqlImport, runSqlite(xfer::ImportMode, target, importCsv, work));
        copyFile(fullBook, target);
        keepBest(oursMerge, runOurs(xfer::MergeMode, target, mergeCsv));
        copyFile(fullBook, target);
        keepBest(sqlMerge, runSqlite(xfer::MergeMode, target, mergeCsv, work));
        std::printf("round %d done\n", round + 1);
        std::fflush(stdout);
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double peak = double(self.ru_maxrss) / 1024.0;
    std::printf("import: run %.2f s, sqlite3 %.2f s, ratio %.2f (goal < %.0f)\n", oursImport.seconds, sqlImport.seconds,
                oursImport.seconds / sqlImport.seconds, kImportGoal);
    std::printf("merge:  run %.2f s, sqlite3 %.2f s, ratio %.2f (goal < %.0f)\n", oursMerge.seconds, sqlMerge.seconds,
                oursMerge.seconds / sqlMerge.seconds, kMergeGoal);
    std::printf("peak memory of the run's process: %.1f MiB (goal < %.0f)\n", peak, kMemoryGoalMiB);
    const qint64 half = rows - rows / 2;
    if (oursImport.check != rows || sqlImport.check != rows || oursMerge.check != half || sqlMerge.check != half) {
        std::fprintf(stderr, "results differ: import %lld / %lld, merge %lld / %lld (expected %d, %lld)\n",
                     oursImport.check, sqlImport.check, oursMerge.check, sqlMerge.check, rows, half);
        return 1;
    }
    return 0;
}
