// Inserting addresses in one transaction, through platform/db and through the sqlite3 C API on the
// very same schema, so that the difference between the two times is what the layer costs.
#include "bench/RawSqlite.h"
#include "bench/TimeLimit.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// When no argument is given, kDefaultCount addresses are inserted. kMaxCount is the upper bound
// that parseCount accepts, so any accepted count fits in an int.
constexpr int kDefaultCount = 100000;
constexpr long kMaxCount = 10000000;
// Each variant runs kRounds times and only its fastest time counts. The layer passes when its best
// time divided by raw's best time stays below kGoal.
constexpr int kRounds = 3;
constexpr double kGoal = 1.5;

using Clock = std::chrono::steady_clock;

// The list is a function-local static, so it is built on the first call and shared afterwards. The
// statements must run in this order, because each ALTER adds a column to the table created before
// it.
const QStringList& schemaSql() {
    static const QStringList ddl = {
        u"CREATE TABLE ADDRESS (ADDRESS_NO LONG NOT NULL,PRIMARY KEY(ADDRESS_NO))"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  NAME TEXT(40)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  KANA TEXT(40)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  ZIP TEXT(8)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  ADDRESS1 TEXT(100)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  PHONE TEXT(20)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  MAIL1 TEXT(100)"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  BIRTH DATE"_s,
        u"ALTER TABLE ADDRESS ADD COLUMN  DM YESNO"_s,
        u"CREATE TABLE ADDRESS_INFO (ADDRESS_NO LONG NOT NULL,MARK YESNO NOT NULL,CREATE_DATE DATE NOT NULL,"
        u"UPDATE_DATE DATE,STATUS TEXT(1),PRIMARY KEY(ADDRESS_NO))"_s,
    };
    return ddl;
}

// The placeholders are positional. runRaw binds them by index 1 to 9 in this column order, and
// runLayer passes its values in the same order, so a change here needs both to change.
const QString kInsertAddress =
    u"INSERT INTO ADDRESS (ADDRESS_NO,NAME,KANA,ZIP,ADDRESS1,PHONE,MAIL1,BIRTH,DM) VALUES (?,?,?,?,?,?,?,?,?)"_s;
// These five placeholders are bound as ADDRESS_NO, then MARK, then CREATE_DATE, then the two nulls
// for UPDATE_DATE and STATUS.
const QString kInsertInfo =
    u"INSERT INTO ADDRESS_INFO (ADDRESS_NO,MARK,CREATE_DATE,UPDATE_DATE,STATUS) VALUES (?,?,?,?,?)"_s;

// One Address is reused for every row. make overwrites every field on each call, so nothing from
// an earlier row stays behind.
struct Address {
    int no = 0;
    QString name, kana, zip, address1, phone, mail;
    QDate birth;  // invalid when not given
    bool dm = false;
    QDate created;
};

// Zero-padded digits, appended without going through a format string.
void appendDigits(QString& s, int v, int width) {
    // Digits are written least significant first into buf and then appended in reverse order. The
    // do-while always emits at least one digit. For example, v=0 with width 3 gives "000", v=7
    // with width 2 gives "07", and 12345 with width 3 stays "12345" because width only pads and
    // never cuts.
    char16_t buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v > 0 || n < width);
    while (n > 0) s += QChar(buf[--n]);
}

// Every row differs, yet making one costs little next to inserting it; both variants make them
// the same way, so this cost cancels out of the comparison.
class AddressMaker {
public:
    // names_ and kanas_ are filled as the cross product of 20 family entries and 17 given entries,
    // in the same order. That makes 340 entries each, and the same index always pairs a name with
    // its reading.
    AddressMaker() {
        static const char16_t* const family[][2] = {
            {u"佐藤", u"サトウ"},     {u"鈴木", u"スズキ"},   {u"高橋", u"タカハシ"}, {u"田中", u"タナカ"},
            {u"伊藤", u"イトウ"},     {u"渡辺", u"ワタナベ"}, {u"山本", u"ヤマモト"}, {u"中村", u"ナカムラ"},
            {u"小林", u"コバヤシ"},   {u"加藤", u"カトウ"},   {u"吉田", u"ヨシダ"},   {u"山田", u"ヤマダ"},
            {u"佐々木", u"ササキ"},   {u"山口", u"ヤマグチ"}, {u"松本", u"マツモト"}, {u"井上", u"イノウエ"},
            {u"木村", u"キムラ"},     {u"林", u"ハヤシ"},     {u"斎藤", u"サイトウ"}, {u"長谷川", u"ハセガワ"},
        };
        static const char16_t* const given[][2] = {
            {u"太郎", u"タロウ"}, {u"花子", u"ハナコ"},     {u"一郎", u"イチロウ"}, {u"陽子", u"ヨウコ"},
            {u"健太", u"ケンタ"}, {u"美咲", u"ミサキ"},     {u"翔太", u"ショウタ"}, {u"結衣", u"ユイ"},
            {u"大輔", u"ダイスケ"}, {u"直美", u"ナオミ"},   {u"拓也", u"タクヤ"},   {u"由美子", u"ユミコ"},
            {u"誠", u"マコト"},   {u"恵", u"メグミ"},       {u"和夫", u"カズオ"},   {u"幸子", u"サチコ"},
            {u"浩二", u"コウジ"},
        };
        for (const auto& f : family) {
            for (const auto& g : given) {
                // The name parts are joined with a full-width space, and the readings with an
                // ASCII space.
                names_ << QString::fromUtf16(f[0]) + u'　' + QString::fromUtf16(g[0]);
                kanas_ << QString::fromUtf16(f[1]) + u' ' + QString::fromUtf16(g[1]);
            }
        }
        towns_ = {u"東京都千代田区丸の内"_s,   u"東京都世田谷区三軒茶屋"_s, u"神奈川県横浜市中区山下町"_s,
                  u"大阪府大阪市北区梅田"_s,   u"愛知県名古屋市中村区名駅"_s, u"福岡県福岡市博多区博多駅前"_s,
                  u"北海道札幌市中央区大通西"_s, u"京都府京都市左京区下鴨"_s,   u"宮城県仙台市青葉区一番町"_s,
                  u"広島県広島市中区紙屋町"_s,   u"埼玉県さいたま市浦和区高砂"_s};
    }

    // Every field depends only on no, so both variants insert identical rows. Example, no=10: name
    // index 10, zip "070-0130", phone "020-0001-0010", no birth date because 10%10==0, and dm true
    // because 10%3==1.
    void make(int no, Address& a) const {
        a.no = no;
        a.name = names_[no % names_.size()];
        a.kana = kanas_[no % kanas_.size()];

        // The string is reset and then reserved to its final length: 8 fits "ddd-dddd", and the
        // phone's 13 fits "0dd-dddd-dddd". The appends that follow therefore do not reallocate.
        a.zip = QString();
        a.zip.reserve(8);
        appendDigits(a.zip, (no * 7) % 1000, 3);
        a.zip += u'-';
        appendDigits(a.zip, (no * 13) % 10000, 4);

        // The town is followed by three numbers in the ranges 1..9, 1..30 and 1..20, each with its
        // suffix.
        a.address1 = towns_[no % towns_.size()] + QString::number(no % 9 + 1) + u"丁目"_s +
                     QString::number(no % 30 + 1) + u"番"_s + QString::number(no % 20 + 1) + u"号"_s;

        a.phone = QString();
        a.phone.reserve(13);
        a.phone += u'0';
        appendDigits(a.phone, no % 90 + 10, 2);
        a.phone += u'-';
        appendDigits(a.phone, (no / 7) % 10000, 4);
        a.phone += u'-';
        appendDigits(a.phone, no % 10000, 4);

        a.mail = u"user"_s + QString::number(no) + u"@example.jp"_s;
        // Every tenth row gets an invalid QDate. runLayer turns it into a null QVariant and runRaw
        // into SQL NULL. Days stop at 28, so every constructed date is valid in every month.
        a.birth = no % 10 == 0 ? QDate() : QDate(1940 + no % 60, 1 + no % 12, 1 + no % 28);
        a.dm = no % 3 != 0;
        // The creation day falls between 0 and 3649 days before one fixed day, cycling with no.
        a.created = QDate(2026, 12, 14).addDays(-(no % 3650));
    }

private:
    // Each list is indexed by no modulo its size.
    QStringList names_, kanas_, towns_;
};

// A mismatch throws. main catches it and exits with 1, so a variant that lost rows never reports a
// time.
void expectCount(qint64 got, int want, const char* variant, const char* table) {
    if (got != want)
        throw std::runtime_error(std::string(variant) + ": " + table + " has " + std::to_string(got) + " rows, expected " +
                                 std::to_string(want));
}

// A fresh file with both tables, made by the layer, so both variants insert under the same
// constraints and triggers.
QString createSchema(const QString& path) {
    // The schema is made through the layer for both variants. c goes out of scope when the
    // function returns, and callers open their own connection from the returned string.
    const QString cs = db::makeConnectionString(path, QString());
    db::catalog::createDatabase(cs);
    db::Connection c(cs);
    for (const QString& sql : schemaSql()) c.execute(sql);
    return cs;
}

// Each run gets a folder of its own, so no file is shared between runs. In the run functions the
// folder is declared before the connection, so the connection is destroyed before the folder is
// removed.
QTemporaryDir freshDir() {
    QTemporaryDir dir(QDir::tempPath() + u"/lm_bench_db_insert-XXXXXX"_s);
    if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder: " + dir.errorString().toStdString());
    return dir;
}

// steady_clock is used so that changes to the wall clock cannot distort a measurement.
double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Making the file and the schema happens before start. The timed span runs from the transaction's
// start through the commit, and the row counts afterwards are not timed.
double runLayer(int count, const AddressMaker& maker) {
    const QTemporaryDir dir = freshDir();
    db::Connection c(createSchema(dir.filePath(u"layer.lmdb"_s)));
    Address a;

    const Clock::time_point start = Clock::now();
    // All 2×count inserts run in this one transaction, and it is committed once.
    db::Transaction t(c);
    for (int no = 1; no <= count; ++no) {
        maker.make(no, a);
        // An invalid birth date becomes a null QVariant. The info row gets MARK false and nulls
        // for UPDATE_DATE and STATUS.
        c.execute(kInsertAddress, {a.no, a.name, a.kana, a.zip, a.address1, a.phone, a.mail,
                                   a.birth.isValid() ? QVariant(a.birth) : QVariant(), a.dm});
        c.execute(kInsertInfo, {a.no, false, a.created, QVariant(), QVariant()});
    }
    t.commit();
    const double took = seconds(start);

    expectCount(c.scalar(u"SELECT COUNT(*) FROM ADDRESS"_s).toLongLong(), count, "layer", "ADDRESS");
    expectCount(c.scalar(u"SELECT COUNT(*) FROM ADDRESS_INFO"_s).toLongLong(), count, "layer", "ADDRESS_INFO");
    return took;
}

using rawsqlite::engineFail;
using rawsqlite::exec;
using rawsqlite::prepare;
using rawsqlite::Stmt;
using rawsqlite::step;

// The values outlive the step that reads them, so the engine need not copy them.
void bindText(sqlite3_stmt* s, int at, const QString& v) {
    // The length is in bytes: each UTF-16 unit is two bytes. With SQLITE_STATIC the engine reads
    // the QString's buffer in place.
    sqlite3_bind_text16(s, at, v.utf16(), static_cast<int>(v.size() * 2), SQLITE_STATIC);
}

// The stored form of a date, "yyyy/MM/dd".
void bindDate(sqlite3_stmt* s, int at, QDate d) {
    // The date is built character by character into exactly 10 chars, with -1 marking a slash. For
    // example, year 1975, month 3, day 9 becomes "1975/03/09". SQLITE_TRANSIENT makes the engine
    // copy buf, which is needed because buf is gone once the function returns.
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    char buf[10];
    const int parts[] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, -1, m / 10, m % 10, -1, day / 10, day % 10};
    for (int i = 0; i < 10; ++i) buf[i] = parts[i] < 0 ? '/' : static_cast<char>('0' + parts[i]);
    sqlite3_bind_text(s, at, buf, 10, SQLITE_TRANSIENT);
}

// One step must yield a row. Any other result is handed to engineFail.
qint64 rawCount(sqlite3* d, const QString& sql) {
    const Stmt s = prepare(d, sql);
    if (sqlite3_step(s.get()) != SQLITE_ROW) engineFail(d, "count");
    return sqlite3_column_int64(s.get(), 0);
}

// The schema comes from the layer, as in runLayer, so only the inserts differ. createSchema's
// connection string is not used here; the file is reopened by path.
double runRaw(int count, const AddressMaker& maker) {
    const QTemporaryDir dir = freshDir();
    const QString path = dir.filePath(u"raw.lmdb"_s);
    createSchema(path);

    const rawsqlite::DbHandle db = rawsqlite::open(path);
    sqlite3* d = db.get();
    Address a;

    const Clock::time_point start = Clock::now();
    // BEGIN IMMEDIATE takes the write lock at once, and the whole loop runs under it.
    exec(d, "BEGIN IMMEDIATE");
    {
        // Both statements are prepared once inside the timed span and reused for every row. The
        // block ends before COMMIT, so both Stmt objects are gone by the time it runs.
        const Stmt address = prepare(d, kInsertAddress);
        const Stmt info = prepare(d, kInsertInfo);
        sqlite3_stmt* const as = address.get();
        sqlite3_stmt* const is = info.get();
        for (int no = 1; no <= count; ++no) {
            maker.make(no, a);
            sqlite3_bind_int64(as, 1, a.no);
            bindText(as, 2, a.name);
            bindText(as, 3, a.kana);
            bindText(as, 4, a.zip);
            bindText(as, 5, a.address1);
            bindText(as, 6, a.phone);
            bindText(as, 7, a.mail);
            if (a.birth.isValid())
                bindDate(as, 8, a.birth);
            else
                sqlite3_bind_null(as, 8);
            // dm is stored as 1 or 0, matching the 0 used for MARK below.
            sqlite3_bind_int64(as, 9, a.dm ? 1 : 0);
            step(d, as);

            sqlite3_bind_int64(is, 1, a.no);
            sqlite3_bind_int64(is, 2, 0);
            bindDate(is, 3, a.created);
            sqlite3_bind_null(is, 4);
            sqlite3_bind_null(is, 5);
            step(d, is);
        }
    }
    exec(d, "COMMIT");
    const double took = seconds(start);

    expectCount(rawCount(d, u"SELECT COUNT(*) FROM ADDRESS"_s), count, "raw", "ADDRESS");
    expectCount(rawCount(d, u"SELECT COUNT(*) FROM ADDRESS_INFO"_s), count, "raw", "ADDRESS_INFO");
    return took;
}

// ru_maxrss is the process's high-water mark and only ever grows. The reading after all rounds
// therefore covers both variants.
double peakMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;  // Linux reports KiB
}

// The input is rejected when it is empty (end==text), has trailing characters, or falls outside
// 1..kMaxCount. For example, "12a" and "0" both fail. On failure *count is left untouched.
bool parseCount(const char* text, int* count) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > kMaxCount) return false;
    *count = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::start("lm_bench_db_insert", 120);
    int count = kDefaultCount;
    // More than one argument, or one that does not parse, prints the usage line and exits with 2.
    if (argc > 2 || (argc == 2 && !parseCount(argv[1], &count))) {
        std::fprintf(stderr, "usage: %s [addresses, 1..%ld, default %d]\n", argv[0], kMaxCount, kDefaultCount);
        return 2;
    }
    try {
        // The maker is built once, outside every timed span, and shared by both variants.
        const AddressMaker maker;
        const double startMiB = peakMiB();
        std::printf("%d addresses (ADDRESS + ADDRESS_INFO rows) in one transaction, best of %d rounds\n", count, kRounds);

        // Both best times start at infinity, so the first round's times always replace them.
        double layer = std::numeric_limits<double>::infinity();
        double raw = layer;
        for (int round = 1; round <= kRounds; ++round) {
            // Swap the order each round so neither variant always runs on the warmer machine.
            double l = 0, r = 0;
            // Odd rounds run the layer first and even rounds run raw first.
            if (round % 2 == 1) {
                l = runLayer(count, maker);
                r = runRaw(count, maker);
            } else {
                r = runRaw(count, maker);
                l = runLayer(count, maker);
            }
            std::printf("  round %d: layer %.3f s, raw %.3f s\n", round, l, r);
            std::fflush(stdout);
            layer = std::min(layer, l);
            raw = std::min(raw, r);
        }

        // For example, layer 1.2 s and raw 1.0 s give 1.20, which is below kGoal and counts as
        // met.
        const double ratio = layer / raw;
        // Each address counts once, even though it brings an ADDRESS_INFO row with it.
        std::printf("layer (platform/db):  %9.0f addresses/s  (%.3f s)\n", count / layer, layer);
        std::printf("raw (sqlite3 C API):  %9.0f addresses/s  (%.3f s)\n", count / raw, raw);
        std::printf("ratio layer/raw:      %9.2f  (goal < %.1f: %s)\n", ratio, kGoal, ratio < kGoal ? "met" : "NOT met");
        std::printf("peak memory (ru_maxrss): %.1f MiB (%.1f MiB before the first insert)\n", peakMiB(), startMiB);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lm_bench_db_insert: %s\n", e.what());
        return 1;
    }
}
