// Merges a one-page letter with ten keywords for 200 addresses through the Word merge and writes each as a
// PDF (lm_merge_word, exportPdf, close), beside LibreOffice converting the same 200 letters, merged beforehand,
// to PDF in one `soffice --headless --convert-to pdf` call: the cost of rendering alone. Each side is a
// process of its own that starts its own LibreOffice (ours a fresh copy of this program, --child), so both
// count the same start; the rounds alternate which goes first. Prints letters per second of each, their
// ratio and each side's peak resident memory.
//   taskset -c 4,5 build/bench/lm_bench_word_merge
#include "bench/ChildRun.h"
#include "bench/SofficeBaseline.h"
#include "bench/TimeLimit.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/document/Office.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAddresses = 200;
constexpr int kRounds = 3;
const char* const kFields[] = {"ZIP", "ADDR1", "ADDR2", "CO", "DEPT", "TITLE", "NAME1", "NAME2", "TEL", "NOTE"};
const char16_t* const kNames[] = {u"郵便番号", u"住所1", u"住所2", u"会社", u"部署", u"役職", u"姓", u"名", u"電話", u"備考"};

[[noreturn]] void fail(const QString& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "lm_bench_word_merge: FAILED: %s\n", qPrintable(why));
    std::exit(1);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

QString makeBook(const QTemporaryDir& dir) {
    QList<FieldGridRow> fields;
    for (int i = 0; i < 10; ++i)
        fields << testing_books::textField(QString::fromLatin1(kFields[i]), QString::fromUtf16(kNames[i]), 60);
    const QString book = testing_books::makeBook(dir, u"letters.lmdb"_s, fields);
    db::Connection c(book);
    db::Transaction t(c);
    for (int no = 1; no <= kAddresses; ++no)
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, ZIP, ADDR1, ADDR2, CO, DEPT, TITLE, NAME1, NAME2, TEL, NOTE) "
                  u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                  {no, u"101-%1"_s.arg(no, 4, 10, QChar(u'0')), u"東京都千代田区神田%1丁目"_s.arg(no % 9 + 1),
                   u"%1番%2号"_s.arg(no % 30 + 1).arg(no % 12 + 1), u"株式会社ルマロ%1"_s.arg(no), u"営業部"_s,
                   u"部長"_s, u"佐藤"_s, u"花子%1"_s.arg(no), u"03-1234-%1"_s.arg(no, 4, 10, QChar(u'0')),
                   u"いつもお世話になっております。"_s});
    t.commit();
    return book;
}

// The letter: one page, each keyword once, as a Word 97 document made by the word processor itself.
QString makeLetter(const QTemporaryDir& dir) {
    QString body;
    for (int i = 0; i < 10; ++i)
        body += u"<text:p>"_s + QString::fromUtf16(kNames[i]) + u"：{{"_s + QString::fromUtf16(kNames[i]) + u"}}</text:p>"_s;
    body += u"<text:p>拝啓　時下ますますご清栄のこととお慶び申し上げます。平素は格別のご高配を賜り、厚く御礼申し上げます。</text:p>"_s;
    const QString flat = dir.filePath(u"letter.fodt"_s), doc = dir.filePath(u"letter.doc"_s);
    QFile f(flat);
    if (!f.open(QIODevice::WriteOnly)) fail(flat);
    f.write((u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
             u"xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             u"xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
             u"office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"_s +
             body + u"</office:text></office:body></office:document>"_s)
                .toUtf8());
    f.close();
    auto d = office::start()->open(flat);
    d->saveAs(doc);
    d->close(office::Close::Discard);
    return doc;
}

// --child <book> <letter> <out> <count>: our side in a process of its own. It starts the word processor as
// the program does, merges addresses 1 to count and writes each as a PDF, then ends it; prints the seconds
// of the start and of the merge.
int mergeChild(char** argv) {
    int one = 1;  // only the program name
    QApplication app(one, argv);
    const QString book = QString::fromLocal8Bit(argv[2]), letter = QString::fromLocal8Bit(argv[3]);
    const QString out = QString::fromLocal8Bit(argv[4]);
    const int count = QByteArray(argv[5]).toInt();
    QDir().mkpath(out);
    QElapsedTimer clock;
    clock.start();
    try {
        office::start();
    } catch (const office::Error& e) {
        fail(u"no word processor: "_s + e.description());
    }
    const double started = seconds(clock);
    clock.restart();
    ReplaceText merge;
    for (int no = 1; no <= count; ++no) {
        merge.lm_merge_word(book, no, letter);
        if (merge.mergeFailed()) fail(u"merge of address %1 failed"_s.arg(no));
        auto doc = merge.lm_GetWordDoc();
        doc->exportPdf(out + u"/%1.pdf"_s.arg(no));
        doc->close(office::Close::Discard);
    }
    const double merged = seconds(clock);
    office::shutdown();
    std::printf("%.6f %.6f\n", started, merged);
    return 0;
}

struct Side {
    childrun::Timed timed;
    double start = 0, merge = 0;  // ours only: its word processor's start, the merge and PDFs
};

// Ours: a fresh copy of this program.
Side mergeRound(const QString& book, const QString& letter, const QString& out, int count, const QString& report) {
    Side side;
    side.timed = childrun::runProcess({QCoreApplication::applicationFilePath(), u"--child"_s, book, letter, out,
                                       QString::number(count)},
                                      report);
    if (!side.timed.ok) fail(u"the merge's process failed"_s);
    const QList<QByteArray> parts = childrun::words(report);
    if (parts.size() != 2) fail(u"the merge's process reported nothing"_s);
    side.start = parts[0].toDouble();
    side.merge = parts[1].toDouble();
    if (QDir(out).entryList({u"*.pdf"_s}, QDir::Files).size() != count) fail(u"the merge wrote too few PDFs"_s);
    return side;
}

// The letters merged beforehand, one Word 97 file each (not timed).
QStringList premerged(const QString& book, const QString& letter, const QString& folder) {
    QDir().mkpath(folder);
    ReplaceText merge;
    QStringList files;
    for (int no = 1; no <= kAddresses; ++no) {
        merge.lm_merge_word(book, no, letter);
        const QString file = folder + u"/%1.doc"_s.arg(no, 3, 10, QChar(u'0'));
        merge.lm_GetWordDoc()->saveAs(file);
        merge.lm_GetWordDoc()->close(office::Close::Discard);
        files << file;
    }
    return files;
}

// The baseline: one soffice converting them all, with its profile (a user's, used before).
Side convertRound(const QStringList& files, const QString& profile, const QString& out, const QString& log) {
    QDir().mkpath(out);
    Side side;
    side.timed = childrun::runProcess(
        benchsoffice::convertCommand(files, u"pdf"_s, profile, out), log);
    if (!side.timed.ok) fail(u"soffice failed: "_s + childrun::text(log));
    if (QDir(out).entryList({u"*.pdf"_s}, QDir::Files).size() != files.size()) fail(u"soffice wrote too few PDFs"_s);
    return side;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0) return mergeChild(argv);
    benchlimit::start("lm_bench_word_merge", 900);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    QDir().mkpath(dir.filePath(u"home"_s));
    try {
        office::start();
    } catch (const office::Error& e) {
        fail(u"no word processor: "_s + e.description());
    }
    const QString book = makeBook(dir);
    const QString letter = makeLetter(dir);
    const QStringList files = premerged(book, letter, dir.filePath(u"premerged"_s));
    office::shutdown();  // each side starts its own
    const QString report = dir.filePath(u"merge.txt"_s), log = dir.filePath(u"soffice.log"_s);
    // One letter on each side first, untimed: the programs and fonts read from disk once for both, and the
    // baseline's profile made (ours makes a new one every start, as the program does).
    const QString profile = dir.filePath(u"lo-profile"_s);
    mergeRound(book, letter, dir.filePath(u"warm/lumaro"_s), 1, report);
    convertRound(files.mid(0, 1), profile, dir.filePath(u"warm/soffice"_s), log);
    Side best;
    childrun::Rounds oursRounds, theirsRounds;
    for (int round = 0; round < kRounds; ++round) {
        const QString out = dir.filePath(u"round%1"_s.arg(round));
        const bool oursFirst = round % 2 == 0;
        Side ours, theirs;
        if (!oursFirst) theirs = convertRound(files, profile, out + u"/soffice"_s, log);
        ours = mergeRound(book, letter, out + u"/lumaro"_s, kAddresses, report);
        if (oursFirst) theirs = convertRound(files, profile, out + u"/soffice"_s, log);
        std::printf("round %d (%s first): merge + PDF %.2f s, %.1f letters/s (in it the word processor's start "
                    "%.2f s, merge + PDF %.2f s; %.1f MiB), soffice --convert-to pdf %.2f s, %.1f letters/s "
                    "(%.1f MiB)\n",
                    round + 1, oursFirst ? "ours" : "soffice", ours.timed.seconds, kAddresses / ours.timed.seconds,
                    ours.start, ours.merge, ours.timed.peakMiB, theirs.timed.seconds,
                    kAddresses / theirs.timed.seconds, theirs.timed.peakMiB);
        std::fflush(stdout);
        if (oursRounds.add(ours.timed)) best = ours;
        theirsRounds.add(theirs.timed);
    }
    const childrun::Timed& base = theirsRounds.best;
    std::printf("best: merge + PDF %.2f s, %.1f letters/s (its word processor's start %.2f s); baseline %.2f s, "
                "%.1f letters/s; ratio %.2f (goal >= 0.5)\n",
                best.timed.seconds, kAddresses / best.timed.seconds, best.start, base.seconds,
                kAddresses / base.seconds, base.seconds / best.timed.seconds);
    std::printf("peak resident memory (the largest process of each side): ours %.1f MiB, soffice %.1f MiB\n",
                oursRounds.peakMiB, theirsRounds.peakMiB);
    return 0;
}
