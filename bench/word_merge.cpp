// Merges a one-page letter with ten keywords for 200 addresses through the Word merge and writes each as a
// PDF (lm_merge_word, exportPdf, close), beside LibreOffice converting the same 200 letters, merged beforehand,
// to PDF in one `soffice --headless --convert-to pdf` call (its start included): the cost of rendering alone.
// The two alternate over three rounds; prints letters per second of each, their ratio and the peak memory.
//   taskset -c 4,5 build/bench/lm_bench_word_merge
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

#include <sys/resource.h>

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

// Lumaro: merge each address and write its PDF. Returns the seconds.
double mergeRound(const QString& book, const QString& letter, const QString& out) {
    QDir().mkpath(out);
    ReplaceText merge;
    QElapsedTimer clock;
    clock.start();
    for (int no = 1; no <= kAddresses; ++no) {
        merge.lm_merge_word(book, no, letter);
        if (merge.mergeFailed()) fail(u"merge of address %1 failed"_s.arg(no));
        auto doc = merge.lm_GetWordDoc();
        doc->exportPdf(out + u"/%1.pdf"_s.arg(no));
        doc->close(office::Close::Discard);
    }
    return seconds(clock);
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

// The baseline: one soffice converting them all, with a profile of its own. Returns the seconds.
double convertRound(const QStringList& files, const QString& profile, const QString& out) {
    const benchsoffice::Run run = benchsoffice::convert(files, u"pdf"_s, profile, out);
    if (!run.error.isEmpty()) fail(run.error);
    if (QDir(out).entryList({u"*.pdf"_s}, QDir::Files).size() != files.size()) fail(u"soffice wrote too few PDFs"_s);
    return run.seconds;
}

}  // namespace

int main(int argc, char** argv) {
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
    // A warm profile for the baseline, as Lumaro's own is seeded: its first start is not what is measured.
    const QString profile = dir.filePath(u"lo-profile"_s);
    convertRound(files.mid(0, 1), profile, dir.filePath(u"warm"_s));
    std::vector<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        const QString out = dir.filePath(u"round%1"_s.arg(round));
        ours.push_back(mergeRound(book, letter, out + u"/lumaro"_s));
        theirs.push_back(convertRound(files, profile, out + u"/soffice"_s));
        std::printf("round %d: merge + PDF %.1f letters/s, soffice --convert-to pdf %.1f letters/s\n", round + 1,
                    kAddresses / ours.back(), kAddresses / theirs.back());
        std::fflush(stdout);
    }
    const double best = *std::min_element(ours.begin(), ours.end());
    const double base = *std::min_element(theirs.begin(), theirs.end());
    std::printf("best: merge + PDF %.1f letters/s, baseline %.1f letters/s, ratio %.2f (goal >= 0.5)\n",
                kAddresses / best, kAddresses / base, base / best);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory of Lumaro's side: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    office::shutdown();
    return 0;
}
