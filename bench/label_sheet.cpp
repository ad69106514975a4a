// Prints 1,000 addresses on the 24-label A4 sheet of the shipped CardRule.ini to PDF through the card printing
// window (the rows read as 宛名印刷 reads them, the window laying the cards out, then the PDF), beside
// glabels-3-batch merging the same rows from a CSV file onto a label of the same size and layout. Each side is
// a process of its own (ours a fresh copy of this program, --child), so both pay a process start; the rounds
// alternate which goes first. Prints the seconds of each, their ratio and each side's peak resident memory.
//   taskset -c 5 build/bench/lm_bench_label_sheet
#include "addressbook/ProgramFiles.h"
#include "bench/ChildRun.h"
#include "bench/TimeLimit.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_labelprint/CardPrintForm.h"
#include "lm_labelprint/SetupForm.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/print/PdfOutput.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAddresses = 1000;
constexpr int kPages = (kAddresses + 23) / 24;
const QString kKind = u"A4 ラベル 24面 (3×8)"_s;

[[noreturn]] void fail(const QString& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "lm_bench_label_sheet: FAILED: %s\n", qPrintable(why));
    std::exit(1);
}

double seconds(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }

struct Address {
    QString zip, addr1, addr2, name1, name2;
};

Address addressOf(int no) {
    return {u"%1-%2"_s.arg(100 + no % 800).arg(no, 4, 10, QChar(u'0')), u"東京都千代田区神田%1丁目"_s.arg(no % 9 + 1),
            u"%1番%2号 メゾン神田%3号室"_s.arg(no % 30 + 1).arg(no % 12 + 1).arg(100 + no % 500), u"佐藤"_s,
            u"花子%1"_s.arg(no)};
}

// The book of the card printing tests at 1,000 addresses: slot 0 the postal code, 1 and 2 the address,
// 10 and 11 the name, 12 "様".
QString makeBook(const QTemporaryDir& dir) {
    const QString book = testing_books::makeBook(dir, u"cards.lmdb"_s,
                                                 {testing_books::textField(u"ZIP"_s, u"郵便番号"_s, 8),
                                                  testing_books::textField(u"ADDR1"_s, u"住所1"_s, 60),
                                                  testing_books::textField(u"ADDR2"_s, u"住所2"_s, 60),
                                                  testing_books::textField(u"NAME1"_s, u"姓"_s, 20),
                                                  testing_books::textField(u"NAME2"_s, u"名"_s, 20)});
    db::Connection c(book);
    db::Transaction t(c);
    const QStringList slots{u"郵便番号"_s, u"住所1"_s, u"住所2"_s, {}, {}, {}, {}, {}, {}, {}, u"姓"_s, u"名"_s, u"様"_s};
    for (int s = 0; s < 13; ++s)
        c.execute(u"INSERT INTO LABELSETTING (SETID, FIELD_ID) VALUES (?, ?)"_s,
                  {QString::number(s), slots[s].isEmpty() ? QVariant() : QVariant(slots[s])});
    for (int no = 1; no <= kAddresses; ++no) {
        const Address a = addressOf(no);
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, ZIP, ADDR1, ADDR2, NAME1, NAME2) VALUES (?, ?, ?, ?, ?, ?)"_s,
                  {no, a.zip, a.addr1, a.addr2, a.name1, a.name2});
    }
    t.commit();
    return book;
}

// The same rows for glabels: postal code, the two address lines and the name with its honorific.
void writeCsv(const QString& path, int count) {
    QString csv = u"ZIP,ADDR1,ADDR2,NAME\n"_s;
    for (int no = 1; no <= count; ++no) {
        const Address a = addressOf(no);
        csv += u"%1,%2,%3,%4%5様\n"_s.arg(a.zip, a.addr1, a.addr2, a.name1, a.name2);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv.toUtf8()) < 0) fail(u"cannot write "_s + path);
}

// A text box of the label (glabels' own Span form, identity matrix) at y, h millimetres.
QString textObject(double y, double h, int size, const QString& body) {
    return uR"xml(    <Object-text x="3mm" y="%1mm" w="64mm" h="%2mm" justify="Left" valign="Top" auto_shrink="True" a0="1" a1="0" a2="0" a3="1" a4="0" a5="0">
      <Span color="0x000000ff" font_family="VL Gothic" font_size="%3" font_weight="Regular" font_italic="False" line_spacing="1">%4</Span>
    </Object-text>
)xml"_s.arg(y).arg(h).arg(size).arg(body);
}

// A label of the kind's size and layout (70 × 33.9 mm, 3 × 8, left margin 0, top 12.9 mm) with the
// postal code, the two address lines and the name merged from the CSV file.
void writeGlabels(const QString& path, const QString& csv) {
    QString xml = uR"xml(<?xml version="1.0" encoding="UTF-8"?>
<Glabels-document xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Lumaro" part="bench-24" size="A4" description="A4 24 labels (3 x 8)">
    <Meta category="label"/>
    <Label-rectangle id="0" width="70mm" height="33.9mm" round="0mm" x_waste="0mm" y_waste="0mm">
      <Markup-margin size="1.5mm"/>
      <Layout nx="3" ny="8" x0="0mm" y0="12.9mm" dx="70mm" dy="33.9mm"/>
    </Label-rectangle>
  </Template>
  <Objects id="0" rotate="False">
)xml"_s;
    xml += textObject(2, 5, 9, u"〒<Field name=\"ZIP\"/>"_s);
    xml += textObject(7, 12, 9, u"<Field name=\"ADDR1\"/>\n<Field name=\"ADDR2\"/>"_s);
    xml += textObject(21, 8, 12, u"<Field name=\"NAME\"/>"_s);
    xml += uR"xml(  </Objects>
  <Merge type="Text/Comma/Line1Keys" src="%1"/>
</Glabels-document>
)xml"_s.arg(csv.toHtmlEscaped());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0) fail(u"cannot write "_s + path);
}

// The text of one page of a PDF as pdftotext reads it.
QString pdfPageText(const QString& pdf, int page) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
    if (!p.waitForFinished(60'000) || p.exitCode() != 0) fail(u"pdftotext could not read "_s + pdf);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF as pdfinfo counts them; fails when it cannot.
int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(u"pdfinfo"_s, {pdf});
    if (!p.waitForFinished(60'000) || p.exitCode() != 0) fail(u"pdfinfo could not read "_s + pdf);
    const auto m = QRegularExpression(u"^Pages:\\s*(\\d+)"_s, QRegularExpression::MultilineOption)
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch()) fail(u"pdfinfo gave no page count for "_s + pdf);
    return m.captured(1).toInt();
}

struct Phases {
    double read = 0, window = 0, kind = 0, pdf = 0;
    double total() const { return read + window + kind + pdf; }
};

// Ours: the rows read as Print::Show_lm_labelprint reads them, the window built (its default layout) and
// the kind chosen (the sheet's layout), then the PDF. Returns the document's pages.
int printCards(const QString& book, const QString& rulesPath, const QString& pdf, Phases* phases) {
    QElapsedTimer clock;
    clock.start();
    SetupForm setup;
    setup.basTable.ConnectionString = book;
    setup.basTable.Open();
    setup.ListView();
    setup.basSQLWhere = QString();
    QList<QVariantMap> rows;
    for (db::Recordset rs = setup.basTable.Connection.query(u"select * from address "_s + setup.basSQLWhere); !rs.eof();
         rs.moveNext()) {
        QVariantMap row;
        for (int i = 0; i < rs.fieldCount(); ++i) row.insert(rs.fieldName(i), rs.value(i));
        rows << row;
    }
    phases->read = seconds(clock);
    clock.restart();
    CardPrintForm window(setup, rulesPath, std::move(rows));
    phases->window = seconds(clock);
    clock.restart();
    const int index = window.kindCombo->findText(kKind);
    if (index < 0) fail(u"no kind "_s + kKind + u" in "_s + rulesPath);
    window.kindCombo->setCurrentIndex(index);
    if (window.cardKind().cardsPerPage() != 24) fail(u"the kind was not chosen"_s);
    phases->kind = seconds(clock);
    clock.restart();
    QString error;
    if (!print::writePdf(window.document(), pdf, &error)) fail(u"writePdf: "_s + error);
    phases->pdf = seconds(clock);
    const int pages = window.document().pageCount();
    setup.basTable.Close();
    return pages;
}

// --child <book> <rules> <pdf>: our side in a process of its own; prints its phases and the pages.
int cardsChild(char** argv) {
    int one = 1;  // only the program name
    QApplication app(one, argv);
    Phases phases;
    const int pages = printCards(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QString::fromLocal8Bit(argv[4]), &phases);
    std::printf("%.6f %.6f %.6f %.6f %d\n", phases.read, phases.window, phases.kind, phases.pdf, pages);
    return 0;
}

struct Side {
    childrun::Timed timed;
    Phases phases;  // ours only
};

// Ours: a fresh copy of this program printing the cards.
Side runCards(const QString& book, const QString& rulesPath, const QString& pdf, const QString& report) {
    QFile::remove(pdf);
    Side side;
    side.timed = childrun::runProcess(
        {QCoreApplication::applicationFilePath(), u"--child"_s, book, rulesPath, pdf}, report);
    if (!side.timed.ok) fail(u"the card printing's process failed"_s);
    const QList<QByteArray> parts = childrun::words(report);
    if (parts.size() != 5) fail(u"the card printing's process reported nothing"_s);
    side.phases = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble()};
    if (parts[4].toInt() != kPages) fail(u"the card window laid out %1 pages, not %2"_s.arg(parts[4].toInt()).arg(kPages));
    return side;
}

// The baseline: glabels-3-batch (the benchmark's limit kills it when it hangs).
Side runGlabels(const QString& document, const QString& pdf, const QString& log) {
    QFile::remove(pdf);
    Side side;
    side.timed = childrun::runProcess({u"glabels-3-batch"_s, u"-o"_s, pdf, document}, log);
    if (!side.timed.ok) fail(u"glabels-3-batch failed (apt-get install glabels): "_s + childrun::text(log));
    return side;
}

}  // namespace

int main(int argc, char** argv) {
    if (childrun::isMeasureCall(argc, argv)) return childrun::measureChild(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) return cardsChild(argv);
    benchlimit::start("lm_bench_label_sheet", 600);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) fail(u"no temporary folder"_s);
    qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
    programfiles::prepare();  // installs the shipped CardRule.ini
    std::printf("building a book of %d addresses...\n", kAddresses);
    const QString book = makeBook(dir);
    const QString csv = dir.filePath(u"rows.csv"_s), labels = dir.filePath(u"sheet.glabels"_s);
    writeCsv(csv, kAddresses);
    writeGlabels(labels, csv);
    // One sheet of 24 for glabels alone: how much of its time is its start.
    const QString csvSheet = dir.filePath(u"sheet.csv"_s), labelsSheet = dir.filePath(u"one.glabels"_s);
    writeCsv(csvSheet, 24);
    writeGlabels(labelsSheet, csvSheet);
    const QString ours = dir.filePath(u"cards.pdf"_s), theirs = dir.filePath(u"glabels.pdf"_s);
    const QString report = dir.filePath(u"cards.txt"_s), log = dir.filePath(u"glabels.log"_s);

    Side bestOurs;
    childrun::Rounds oursRounds, glabelsRounds;
    for (int round = 1; round <= 3; ++round) {
        Side cards, glabels;
        const bool oursFirst = round % 2 == 1;
        if (!oursFirst) glabels = runGlabels(labels, theirs, log);
        cards = runCards(book, programfiles::cardRulePath(), ours, report);
        if (oursFirst) glabels = runGlabels(labels, theirs, log);
        const Phases& p = cards.phases;
        std::printf("round %d (%s first): ours %.3f s (in it read %.3f, window %.3f, kind %.3f, pdf %.3f; %.1f MiB), "
                    "glabels %.3f s (%.1f MiB)\n",
                    round, oursFirst ? "ours" : "glabels", cards.timed.seconds, p.read, p.window, p.kind, p.pdf,
                    cards.timed.peakMiB, glabels.timed.seconds, glabels.timed.peakMiB);
        std::fflush(stdout);
        if (oursRounds.add(cards.timed)) bestOurs = cards;
        glabelsRounds.add(glabels.timed);
    }
    const childrun::Timed& bestGlabels = glabelsRounds.best;
    const int oursPages = pdfPages(ours), glabelsPages = pdfPages(theirs);
    if (oursPages != kPages || glabelsPages != kPages)
        fail(u"pages: ours %1, glabels %2, expected %3"_s.arg(oursPages).arg(glabelsPages).arg(kPages));
    // The last card on the last page of both: every row was merged, not empty labels.
    const QString last = addressOf(kAddresses).name2;
    for (const QString& pdf : {ours, theirs})
        if (!pdfPageText(pdf, kPages).remove(QRegularExpression(u"\\s"_s)).contains(last))
            fail(u"the last page of %1 lacks %2"_s.arg(pdf, last));
    const double oneSheet = runGlabels(labelsSheet, dir.filePath(u"one.pdf"_s), log).timed.seconds;

    const Phases& b = bestOurs.phases;
    std::printf("%d addresses, %d pages each (pdfinfo); each side a process of its own, its start counted\n",
                kAddresses, kPages);
    std::printf("ours   : %.3f s best (in it read %.3f, window %.3f, kind %.3f, pdf %.3f; the rest its start)\n",
                bestOurs.timed.seconds, b.read, b.window, b.kind, b.pdf);
    std::printf("glabels: %.3f s best (one sheet of 24 alone: %.3f s, mostly its start)\n", bestGlabels.seconds,
                oneSheet);
    std::printf("ratio ours / glabels: %.2f\n", bestOurs.timed.seconds / bestGlabels.seconds);
    std::printf("peak resident: ours %.1f MiB, glabels-3-batch %.1f MiB\n", oursRounds.peakMiB, glabelsRounds.peakMiB);
    const bool met = bestOurs.timed.seconds <= bestGlabels.seconds;
    std::printf("goal: at most the time glabels takes (ratio <= 1): %s\n", met ? "met" : "NOT met");
    return 0;
}
