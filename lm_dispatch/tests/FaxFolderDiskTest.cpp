// A fax folder that cannot take a letter (its disk full, read-only) stops the run at that letter and says why
// once; the rows left are sent by the retry without a question, each customer once.
#include "lm_dispatch/tests/FaxFolderJobs.h"
#include "lm_dispatch/tests/FaxRunFixture.h"
#include "platform/fax/FolderFaxProgram.h"
#include "platform/files/testing/ReadOnlyMount.h"
#include "platform/files/testing/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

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

}  // namespace

// Six customers faxed through the run window to a fax folder whose disk fills after the first letter (4 or
// 8 KiB left, the folder alone on the small disk or the program folder with it; room for the next letter and
// not its sidecar) or that turns read-only then. The run stops at the first letter (or its number) the folder
// cannot take and says why once; what went before is sent, the others are left to send, nothing of theirs in
// the folder. Once the disk has room the send box's retry sends them without a question: each customer is
// faxed once.
TEST_F(FaxRunFixture, AFaxFolderThatCannotTakeALetterStopsTheRunAndTheRetrySendsTheRestOnce) {
    content(kLetter, QVariant());
    constexpr int kCustomers = 6;
    for (int no = 1; no <= kCustomers; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    QStringList everyone;
    for (int no = 1; no <= kCustomers; ++no) everyone << u"03-0000-%1"_s.arg(no);
    enum class Block { Full, SidecarFull, ReadOnly };
    const struct {
        const char* what;
        Block block;
        qint64 leaving;       // Full: the bytes left free after the first letter
        bool programFolder;   // the program folder (its documents, its record) on the small disk too
        const char* why;      // what the message says of the file that could not be written
    } cases[] = {
        {"4 KiB left", Block::Full, 4096, false, "ディスクの空きが足りません"},
        {"8 KiB left", Block::Full, 8192, false, "ディスクの空きが足りません"},
        {"4 KiB left, with the program folder", Block::Full, 4096, true, "ディスクの空きが足りません"},
        {"8 KiB left, with the program folder", Block::Full, 8192, true, "ディスクの空きが足りません"},
        {"room for the letter, not its sidecar", Block::SidecarFull, 0, false, "ディスクの空きが足りません"},
        {"read-only", Block::ReadOnly, 0, false, "書き込めません: "},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        files::testing::SmallDisk disk(1024 * 1024);
        if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
        const QString folder = QDir(disk.path()).filePath(u"fax"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        std::optional<decltype(programFolderAt(QString()))> home;
        if (trial.programFolder) home.emplace(programFolderAt(QDir(disk.path()).filePath(u"home"_s)));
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
        const int job = faxJob(u"0"_s, [&](frmExecutingFax* w) {
            auto* bar = w->findChild<QProgressBar*>(u"progressBar"_s);
            ASSERT_NE(bar, nullptr);
            QObject::connect(bar, &QProgressBar::valueChanged, w, [&, blocked = false](int counted) mutable {
                if (counted >= 1 && !blocked) {
                    blocked = true;
                    block();
                }
            });
        });
        if (!blockProblem.isEmpty()) GTEST_SKIP() << blockProblem.toStdString();
        QStringList shown = messages.texts();
        // The record of the lines on the same full disk cannot be tidied at the run's end either, and says so.
        if (trial.programFolder) shown.removeIf([](const QString& text) { return text.startsWith(u"FAXの送信記録を整理できませんでした"_s); });
        ASSERT_EQ(shown.size(), 2) << messages.texts().join(u'\n').toStdString();
        EXPECT_EQ(shown[0], kStart);
        const QString said = shown[1];
        const QString head = u"FAXの送信先に書き込めないため、送信を中止しました\n%1/"_s.arg(folder);
        EXPECT_TRUE(said.startsWith(head)) << said.toStdString();
        EXPECT_TRUE(said.contains(u": %1"_s.arg(QString::fromUtf8(trial.why)))) << said.toStdString();
        // The letters the disk still took went (with 8 KiB left, one more); the run stopped at the first it
        // could not take.
        const int sent = static_cast<int>(faxedNumbers(folder).size());
        ASSERT_GE(sent, 1);
        ASSERT_LT(sent, kCustomers);
        EXPECT_EQ(faxedNumbers(folder), everyone.mid(0, sent));
        EXPECT_TRUE(said.endsWith(u"\nまだ送っていない %1 件は、送信先に書き込めるようにしてから再送すると送信します。"_s.arg(kCustomers - sent)))
            << said.toStdString();
        const QStringList afterFirst = outcomes(job);
        ASSERT_EQ(afterFirst.size(), kCustomers);
        for (int no = 1; no <= kCustomers; ++no) {
            const QString row = afterFirst[no - 1];
            EXPECT_TRUE(no <= sent ? row == u"%1|0|0|0|%1"_s.arg(no) : row.startsWith(u"%1|9|0||"_s.arg(no))) << row.toStdString();
        }
        EXPECT_EQ(errCount(job), kCustomers - sent);
        EXPECT_EQ(strays(folder), QStringList());

        readOnly.reset();
        disk.empty();
        messages.clear();
        letFaxRunEnd();
        EXPECT_TRUE(Fax().retry(job));
        EXPECT_EQ(messages.texts(), QStringList{kStart});
        for (const QString& row : outcomes(job)) EXPECT_TRUE(row.contains(u"|0|0|0|"_s)) << row.toStdString();
        EXPECT_EQ(errCount(job), 0);
        EXPECT_EQ(faxedNumbers(folder), everyone);
        EXPECT_EQ(strays(folder), QStringList());
    }
}
