// A fax folder that cannot take a letter (its disk full, read-only), or a program folder that cannot take the
// fax's document, stops the run at that fax and says why once; the rows left are sent by the retry without a
// question, each customer once, and no letter a disk cut short goes out.
#include "lm_dispatch/tests/FaxFolderJobs.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/PrivateHylafax.h"
#include "platform/files/testing/ReadOnlyMount.h"
#include "platform/files/testing/SmallDisk.h"
#include "platform/print/PdfOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using faxfolderjobs::faxedNumbers;
using faxfolderjobs::strays;

namespace {

const QString kStart = u"ＦＡＸ送信を開始します"_s;
// A letter of a few dozen KiB (each character's glyph goes into it): a disk with room for the lock and the
// counter may still have none for it.
const QString kLetter =
    u"亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭葦芦鯵梓圧斡扱宛姐虻飴絢綾鮎或粟袷安庵按暗案闇鞍\n"
    u"杏以伊位依偉囲夷委威尉惟意慰易椅為畏異移維緯胃萎衣謂違遺医井亥域育郁磯一壱溢逸稲\n"
    u"茨芋鰯允印咽員因姻引飲淫胤蔭院陰隠韻吋右宇烏羽迂雨卯鵜窺丑碓臼渦嘘唄欝蔚鰻姥厩浦\n"
    u"瓜閏噂云運雲荏餌叡営嬰影映曳栄永泳洩瑛盈穎頴英衛詠鋭液疫益駅悦謁越閲榎厭円園堰奄\n"
    u"宴延怨掩援沿演炎焔煙燕猿縁艶苑薗遠鉛鴛塩於汚甥凹央奥往応\n"_s;

qint64 roundedToPages(qint64 bytes) { return (bytes + 4095) / 4096 * 4096; }

// The letters in the folder that are not whole PDFs (cut short by a disk).
QStringList cutLetters(const QString& folder) {
    QStringList cut;
    for (const QString& name : QDir(folder).entryList({u"fax-*.pdf"_s}, QDir::Files))
        if (!print::isWholePdf(QDir(folder).filePath(name))) cut << name;
    return cut;
}

// Until the job's first row is counted the run goes as usual; then block() runs (it fills a disk, say).
void blockAfterTheFirst(frmExecutingFax* w, std::function<void()> block) {
    auto* bar = w->findChild<QProgressBar*>(u"progressBar"_s);
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged, w, [block = std::move(block), blocked = false](int counted) mutable {
        if (counted < 1 || blocked) return;
        blocked = true;
        block();
    });
}

// Fax jobs whose files a small disk of the test's own refuses part way.
class FaxDiskTest : public FaxRunFixture {
protected:
    // What the run's message boxes said, but "ＦＡＸ送信を開始します" and, where the program folder shares the full
    // disk, that the record of the lines could not be tidied at the run's end.
    QStringList said() const {
        QStringList shown = messages.texts();
        shown.removeIf([](const QString& text) { return text == kStart || text.startsWith(u"FAXの送信記録を整理できませんでした"_s); });
        return shown;
    }
    // The send box's retry of the job through the run window; what its message boxes said but kStart.
    QStringList retried(int job) {
        messages.clear();
        letFaxRunEnd();
        EXPECT_TRUE(Fax().retry(job));
        QStringList shown = messages.texts();
        shown.removeAll(kStart);
        return shown;
    }
};

}  // namespace

// Six customers faxed through the run window to a fax folder whose disk fills after the first letter (4 or
// 8 KiB left, the folder alone on the small disk or the program folder with it; room for the next letter and
// not its sidecar), that turns read-only then, or whose program folder alone is on the disk that fills (the
// letter a text or a Word document). The run stops at the first file that cannot be written (the folder's
// counter, lock, letter or sidecar, or the run's own document) and says why once; what went before is sent,
// whole, the others are left to send with nothing of theirs in the folder. Once the disk has room the send
// box's retry sends them without a question: each customer is faxed once.
TEST_F(FaxDiskTest, AFaxThatCannotBeWrittenStopsTheRunAndTheRetrySendsTheRestOnce) {
    constexpr int kCustomers = 6;
    for (int no = 1; no <= kCustomers; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    QStringList everyone;
    for (int no = 1; no <= kCustomers; ++no) everyone << u"03-0000-%1"_s.arg(no);
    const QString wordLetter = dir.filePath(u"letter.doc"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(wordLetter, (u"{{姓}}様\n"_s + kLetter).toUtf8()));
    enum class Block { Full, SidecarFull, ReadOnly };
    enum class On { Folder, FolderAndHome, Home };  // what lies on the small disk
    enum class Said { Line, Document };             // whose file could not be written
    const struct {
        const char* what;
        Block block;
        qint64 leaving;  // Full: the bytes left free after the first letter
        On on;
        const char* form;  // the job's USE_CONTENT
        Said said;
        const char* why;  // what the message says of the file that could not be written
    } cases[] = {
        {"4 KiB left", Block::Full, 4096, On::Folder, "0", Said::Line, "ディスクの空きが足りません"},
        {"8 KiB left", Block::Full, 8192, On::Folder, "0", Said::Line, "ディスクの空きが足りません"},
        {"4 KiB left, with the program folder", Block::Full, 4096, On::FolderAndHome, "0", Said::Line, "ディスクの空きが足りません"},
        {"8 KiB left, with the program folder", Block::Full, 8192, On::FolderAndHome, "0", Said::Document, "ディスクの空きが足りません"},
        {"the program folder alone, 8 KiB left", Block::Full, 8192, On::Home, "0", Said::Document, "ディスクの空きが足りません"},
        {"the program folder alone, a Word letter", Block::Full, 8192, On::Home, "2", Said::Document, "ディスクの空きが足りません"},
        {"room for the letter, not its sidecar", Block::SidecarFull, 0, On::Folder, "0", Said::Line, "ディスクの空きが足りません"},
        {"read-only", Block::ReadOnly, 0, On::Folder, "0", Said::Line, "書き込めません: "},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        const bool word = QByteArray(trial.form) == "2";
        content(word ? QVariant() : QVariant(kLetter), QVariant(), word ? QVariant(wordLetter) : QVariant());
        std::optional<office::testing::FakeOfficeScope> office;
        if (word) office.emplace();
        files::testing::SmallDisk disk(1024 * 1024);
        if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
        QTemporaryDir elsewhere;
        const QString folder = QDir(trial.on == On::Home ? elsewhere.path() : disk.path()).filePath(u"fax"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString programFolder = QDir(disk.path()).filePath(u"home"_s);
        std::optional<decltype(programFolderAt(QString()))> home;
        if (trial.on != On::Folder) home.emplace(programFolderAt(programFolder));
        fax::setProgramFactory([folder] { return std::make_unique<fax::FolderFaxProgram>(fax::FolderFaxSettings{folder, false, 10}); });
        std::unique_ptr<files::testing::ReadOnlyMount> readOnly;
        QString blockProblem;
        const auto block = [&] {
            if (trial.block == Block::ReadOnly) {
                readOnly = std::make_unique<files::testing::ReadOnlyMount>(folder, folder);
                blockProblem = readOnly->problem();
                return;
            }
            qint64 leaving = trial.leaving;
            // The next letter takes the pages the first one took, and its sidecar one more.
            if (trial.block == Block::SidecarFull) {
                const QStringList letters = QDir(folder).entryList({u"fax-1-*.pdf"_s}, QDir::Files);
                leaving = letters.isEmpty() ? 0 : roundedToPages(QFileInfo(QDir(folder).filePath(letters[0])).size());
            }
            if (!disk.fill(leaving)) blockProblem = u"the disk could not be filled"_s;
        };
        messages.clear();
        const int job = faxJob(QString::fromLatin1(trial.form), [&](frmExecutingFax* w) { blockAfterTheFirst(w, block); });
        if (!blockProblem.isEmpty()) GTEST_SKIP() << blockProblem.toStdString();
        const QStringList shown = said();
        ASSERT_EQ(shown.size(), 1) << messages.texts().join(u'\n').toStdString();
        const QString said = shown[0];
        const QString head = trial.said == Said::Line
                                 ? u"FAXの送信先に書き込めないため、送信を中止しました\n%1/"_s.arg(folder)
                                 : u"FAXの文書を書き込めないため、送信を中止しました\n"_s;
        EXPECT_TRUE(said.startsWith(head)) << said.toStdString();
        if (trial.said == Said::Document) {
            EXPECT_TRUE(said.contains(programFolder + u"/work/fax/"_s)) << said.toStdString();
        }
        EXPECT_TRUE(said.contains(QString::fromUtf8(trial.why))) << said.toStdString();
        // The letters the disk still took went (with 8 KiB left, one more); the run stopped at the first it
        // could not take.
        const int sent = static_cast<int>(faxedNumbers(folder).size());
        ASSERT_GE(sent, 1);
        ASSERT_LT(sent, kCustomers);
        EXPECT_EQ(faxedNumbers(folder), everyone.mid(0, sent));
        EXPECT_TRUE(said.endsWith(u"\nまだ送っていない %1 件は、書き込めるようにしてから再送すると送信します。"_s.arg(kCustomers - sent)))
            << said.toStdString();
        const QStringList afterFirst = outcomes(job);
        ASSERT_EQ(afterFirst.size(), kCustomers);
        for (int no = 1; no <= kCustomers; ++no) {
            const QString row = afterFirst[no - 1];
            EXPECT_TRUE(no <= sent ? row == u"%1|0|0|0|%1"_s.arg(no) : row.startsWith(u"%1|9|0||"_s.arg(no))) << row.toStdString();
        }
        EXPECT_EQ(errCount(job), kCustomers - sent);
        EXPECT_EQ(strays(folder), QStringList());
        EXPECT_EQ(cutLetters(folder), QStringList());

        readOnly.reset();
        disk.empty();
        EXPECT_EQ(retried(job), QStringList());
        for (const QString& row : outcomes(job)) EXPECT_TRUE(row.contains(u"|0|0|0|"_s)) << row.toStdString();
        EXPECT_EQ(errCount(job), 0);
        EXPECT_EQ(faxedNumbers(folder), everyone);
        EXPECT_EQ(strays(folder), QStringList());
        EXPECT_EQ(cutLetters(folder), QStringList());
    }
}

// The same on a private HylaFAX server (its modem dials and gets no answer, 31), run by FaxRun itself so that
// a server that stops dialling fails the test within a minute rather than hold the window: the program
// folder's disk fills as the second fax is asked for, so its document cannot be written. The run stops
// sending there, takes the first fax's outcome (the job is not called off) and says why once; the retry once
// the disk has room sends the other two without a question, and each number is dialled once.
TEST_F(FaxDiskTest, ADocumentTheProgramFolderCannotTakeStopsAHylafaxRunAndTheRetryDialsTheRestOnce) {
    if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    files::testing::SmallDisk disk(1024 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    fax::testing::PrivateHylafax server(true);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    content(kLetter, QVariant());
    constexpr int kCustomers = 3;
    QStringList everyone;
    for (int no = 1; no <= kCustomers; ++no) {
        addAddress(no, u"山田%1"_s.arg(no), u"太郎"_s, QVariant(), false);
        everyone << u"03000010"_s + QString::number(no) + u"3"_s;
        c.execute(u"UPDATE ADDRESS SET FAX1 = ? WHERE ADDRESS_NO = ?"_s, {everyone.last(), no});
    }
    const QString programFolder = QDir(disk.path()).filePath(u"home"_s);
    const auto home = programFolderAt(programFolder);
    const int job = preparedJob();
    fax::HylaFaxSettings settings{u"127.0.0.1"_s, server.port(), u"lumaro"_s};
    settings.pollIntervalMs = 200;
    fax::HylaFaxProgram line(settings);
    // The disk fills once the second fax is asked for, the first handed over (its outcome comes only once the
    // modem has dialled): room for the record's entry of it, none for its document.
    bool filled = false;
    int requested = 0;
    const std::unique_ptr<fax::FaxProgram> filling = fax::testing::borrow(line, [&](int) {
        if (++requested == 2) filled = disk.fill(16384);
    });
    told.clear();
    EXPECT_EQ(runHeadless(job, 60000, filling.get()), FaxRun::End::NotSent);
    ASSERT_TRUE(filled);
    told.removeAll(kStart);
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(u"FAXの文書を書き込めないため、送信を中止しました\nPDFファイル「%1/work/fax/"_s.arg(programFolder)))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(u"（ディスクの空きが足りません）。\nまだ送っていない 2 件は、書き込めるようにしてから再送すると送信します。"_s))
        << told[0].toStdString();
    const QStringList afterFirst = outcomes(job);
    ASSERT_EQ(afterFirst.size(), kCustomers);
    EXPECT_TRUE(afterFirst[0].startsWith(u"1|1|1|31|"_s)) << afterFirst[0].toStdString();
    for (int no = 2; no <= kCustomers; ++no) EXPECT_TRUE(afterFirst[no - 1].startsWith(u"%1|9|0||"_s.arg(no))) << afterFirst[no - 1].toStdString();
    EXPECT_EQ(server.dialled(), everyone.mid(0, 1));

    disk.empty();
    told.clear();
    EXPECT_EQ(runHeadless(job, 60000, &line, false), FaxRun::End::Finished) << told.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'\n').toStdString();
    EXPECT_EQ(told, QStringList{kStart});
    for (const QString& row : outcomes(job)) EXPECT_TRUE(row.contains(u"|1|1|31|"_s)) << row.toStdString();
    QStringList dialled = server.dialled();
    dialled.sort();
    EXPECT_EQ(dialled, everyone);
}
