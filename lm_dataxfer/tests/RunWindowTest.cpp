/*
 * Runs transfers through the run window as the run start shows it, and checks what the user sees
 * and what the book holds afterwards. Each case prepares addresses and a CP932 source, runs the
 * job through `runInWindow`, then checks the window's caption, its records label, the outcome
 * flags, the end messages and the stored fields. The last case runs the import in a child process,
 * kills it mid-write and reopens the book to check it is unchanged.
 */
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/tests/RunFixture.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Catches the run window's caption and records label from inside its modal hook; the `messages`
// member answers and keeps the message boxes.
class RunWindowTest : public RunFixture {
protected:
    // Shows the run window as the run start does and waits for the run in it; script runs once it is shown.
    xfer::RunOutcome runInWindow(const xfer::RunJob& j, const std::function<void(Merge_progress*)>& script = {}) {
        // `runTransfer` gets only the session and the job, so the book's connection string is
        // handed over through the session.
        session.AddrConnString = bookConn;
        forms::ScriptedDialogs dialogs;
        dialogs.onModal([&](QDialog* d) {
            auto* w = qobject_cast<Merge_progress*>(d);
            ASSERT_NE(w, nullptr);
            caption = w->windowTitle();
            if (script) script(w);
            // Waits up to 20 s for the run's outcome before reading the label, so `recordsShown`
            // holds the final count, not a midway one.
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
            recordsShown = w->recordsLabel->text();
        });
        return xfer::runTransfer(session, j);
    }
    forms::ScriptedMessages messages;
    QString caption, recordsShown;
};

TEST_F(RunWindowTest, ImportRunsInTheWindowAndLeavesItsLists) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString path = csv(u"w.csv"_s, u"mail,name\r\na@x.jp,甲\r\nb@x.jp,乙\r\n"_s);
    const xfer::RunOutcome o = runInWindow(job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}));
    EXPECT_EQ(caption, u"インポート中"_s);
    EXPECT_EQ(recordsShown, u"2"_s);
    EXPECT_TRUE(o.started);
    EXPECT_TRUE(o.RunFinished);
    EXPECT_TRUE(o.showManualScreen);
    EXPECT_TRUE(o.unloadChain);
    ASSERT_TRUE(session.importLists);
    EXPECT_EQ(session.importLists->heldRecords.rows(), 1);
    EXPECT_EQ(messages.texts(), QStringList{u"インポート作業が完成されました"_s});
    EXPECT_EQ(field(2, u"NAME1"_s), QVariant(u"乙"_s));
}

// A 160-character value for a field of 100: the book holds its first 100 characters and the end message
// says a value was cut.
TEST_F(RunWindowTest, ImportOfAValueTooLongForItsFieldSaysItWasCut) {
    // 100 + 60 = 160 characters, mapped to MAIL1, whose field holds 100.
    const QString company = QString(100, u'株') + QString(60, u'社');
    const QString path = csv(u"w.csv"_s, u"name,company\r\n甲,"_s + company + u"\r\n"_s);
    const xfer::RunOutcome o =
        runInWindow(job(xfer::ImportMode, {path}, {mapped(u"NAME1"_s, true), mapped(u"MAIL1"_s)}));
    EXPECT_FALSE(o.showManualScreen);
    EXPECT_EQ(messages.texts(),
              QStringList{u"インポート作業が完成されました\n文字数が項目の長さを超えたため切り詰めた値：1件"_s});
    EXPECT_EQ(field(1, u"MAIL1"_s), QVariant(QString(100, u'株')));
}

// A source the reader refuses is named at the end with why: a value too long, by its line.
TEST_F(RunWindowTest, ASourceWithAValueTooLongIsNamedWithItsLine) {
    const QString good = csv(u"good.csv"_s, u"mail,name\r\na@x.jp,甲\r\n"_s);
    const QString longValue = write(u"long.csv"_s, "mail,name\r\nb@x.jp,b\r\nc@x.jp," + QByteArray(2 << 20, 'x') + "\r\n");
    runInWindow(job(xfer::ImportMode, {longValue, good}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}));
    EXPECT_EQ(messages.texts(), QStringList{u"インポート作業は終了しましたが、書き込めなかったデータがあります。\n読み込めなかったファイル：\n"_s +
                                            longValue + u": 3 行目の値が長すぎます (1 MiB を超えています)"_s});
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"甲"_s));
}

TEST_F(RunWindowTest, StopRollsTheMergeBackAndKeepsTheChain) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString path = csv(u"w.csv"_s, u"mail,name\r\na@x.jp,甲\r\n"_s);
    const xfer::RunOutcome o =
        runInWindow(job(xfer::MergeMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}), [](Merge_progress* w) {
            EXPECT_EQ(w->stopButton->text(), u"中止(&S)"_s);
            // Queued, so the click lands once the window's own event loop runs, not inside the
            // modal hook.
            QMetaObject::invokeMethod(w->stopButton, &QPushButton::click, Qt::QueuedConnection);
        });
    EXPECT_EQ(caption, u"マージ中"_s);
    EXPECT_TRUE(o.RunFinished);
    EXPECT_FALSE(o.showManualScreen);
    EXPECT_FALSE(o.unloadChain);
    EXPECT_EQ(messages.texts(), QStringList{u"トランザクションは取消しされた。"_s});
    // NAME1 still null: the merge's write was rolled back.
    EXPECT_TRUE(field(1, u"NAME1"_s).isNull());
}

TEST_F(RunWindowTest, MergeWithNothingLeftClosesTheChain) {
    addAddress(1, {{u"MAIL1"_s, u"a@x.jp"_s}});
    const QString path = csv(u"w.csv"_s, u"mail,name\r\na@x.jp,甲\r\n"_s);
    const xfer::RunOutcome o = runInWindow(job(xfer::MergeMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)}));
    EXPECT_FALSE(o.RunFinished);
    EXPECT_FALSE(o.showManualScreen);
    EXPECT_TRUE(o.unloadChain);
    EXPECT_EQ(messages.texts(), QStringList{u"マージ作業が完成されました。"_s});
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"甲"_s));
}

// kill -9 while the run writes: the book is as before the run, and sound.
TEST_F(RunWindowTest, KilledWhileWritingLeavesTheBookAsItWas) {
    addAddress(1, {{u"MAIL1"_s, u"keep@x.jp"_s}, {u"NAME1"_s, u"元"_s}});
    QString text = u"mail,name\r\n"_s;
    for (int i = 0; i < 3000; ++i) text += u"m%1@x.jp,名%1\r\n"_s.arg(i);
    const QString path = csv(u"big.csv"_s, text);
    // Closed so the child can open the book by itself.
    book.close();
    QProcess child;
    // The child takes the book, the source, the error file and `pauseAt`, here 1500 of the 3000
    // records.
    child.start(QStringLiteral(LM_DATAXFER_RUNCHILD),
                {bookConn, path, QDir(xfer::dataFolder()).filePath(u"20050131060553.CSV"_s), u"1500"_s});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("writing") && child.waitForReadyRead(20000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("writing")) << out.constData();
    // SIGKILL gives the child no chance to clean up, hence `CrashExit`.
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    book.open(bookConn);
    EXPECT_EQ(book.scalar(u"PRAGMA integrity_check"_s), QVariant(u"ok"_s));
    // One address, one info row and a seqno of 1 show that none of the 1500 records written before
    // the kill were kept.
    EXPECT_EQ(count(u"select count(*) from address"_s), 1);
    EXPECT_EQ(count(u"select count(*) from address_info"_s), 1);
    EXPECT_EQ(count(u"select address from seqno"_s), 1);
    EXPECT_EQ(field(1, u"NAME1"_s), QVariant(u"元"_s));
}

}  // namespace
