#include "addressbook/NamedFile.h"
#include "lm_dispatch/PopLoginPolicy.h"
#include "lm_dispatch/tests/MailRunFixture.h"
#include "lm_dispatch/tests/ParsedMail.h"
#include "platform/db/testing/HeldLocks.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/FileModes.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/forms/Settings.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/secrets/FileCipher.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QUrl>
#include <QScopeGuard>
#include <QSettings>


#include <unistd.h>

class MailRunTest : public MailRunFixture {};

TEST_F(MailRunTest, TextJobSendsEachRowAndRecordsItsResult) {
    content(u"{{メール1}} dear\r\nline two"_s, QVariant());
    addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, false);
    addAddress(2, u"無"_s, u"住所"_s, QVariant(), false);
    addAddress(3, u"拒"_s, u"否"_s, u"fail-rcpt-550@example.jp"_s, false);
    addAddress(40000, u"大"_s, u"番号"_s, u"big@example.jp"_s, false);
    const int job = runJob();
    EXPECT_EQ(received(), (QStringList{u"taro@example.jp"_s, u"big@example.jp"_s}));
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_EQ(status(job, 2), u"1/12021"_s);
    EXPECT_TRUE(status(job, 3).startsWith(u"1/"_s));
    EXPECT_NE(status(job, 3), u"1/0"_s);
    EXPECT_EQ(status(job, 40000), u"0/0"_s);
    // Merged for the row's own address, the large number included.
    EXPECT_TRUE(messageWith(u"big@example.jp"_s).contains(u"big@example.jp dear\r\nline two"_s));
    EXPECT_TRUE(messageWith(u"taro@example.jp"_s).contains(u"-- sig"_s));
    EXPECT_EQ(errCount(job), 2);
    // The refused recipient only: the Japanese text of its number, then the server's own line.
    EXPECT_EQ(messages.texts(), QStringList{u"メールアドレスの指定が正しくありません\n550 Scripted fault 550"_s});
}

// The name and the bar are repainted only now and then during a run; when it ends they show its last row.
TEST_F(MailRunTest, TheLastRowIsShownWhenTheRunEnds) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    int value = -1;
    int maximum = -1;
    QString label;
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) {
        auto* w = qobject_cast<frmExecutingMail*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
        value = w->progressBar->value();
        maximum = w->progressBar->maximum();
        label = w->messageLabel->text();
    });
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(label, c.scalar(u"SELECT TO_NAME FROM SENDLOG WHERE ADDRESS_NO = 5"_s).toString());
    EXPECT_FALSE(label.isEmpty());
}

TEST_F(MailRunTest, HtmlAndAttachmentJobsGoOutInTheirForms) {
    struct Case {
        QVariant text, html;
        int attach;
        QString type;
    };
    const QString file = dir.filePath(u"a.bin"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, "ATTACHED-BYTES"));
    c.execute(u"INSERT INTO ATTACH (ATTACH_NO, SEQNO, FILENAME) VALUES (3, 1, ?)"_s, {file});
    addAddress(1, u"山田"_s, u"太郎"_s, u"taro@example.jp"_s, false);
    const QList<Case> cases = {
        {QVariant(), u"<p>{{メール1}}</p>"_s, 0, u"text/html"_s},
        {u"t {{メール1}}"_s, u"<p>{{メール1}}</p>"_s, 0, u"multipart/alternative"_s},
        {u"t {{メール1}}"_s, QVariant(), 3, u"multipart/mixed"_s},
    };
    int k = 0;
    for (const Case& cs : cases) {
        content(cs.text, cs.html, cs.attach);
        const int job = runJob();
        ++k;
        EXPECT_EQ(status(job, 1), u"0/0"_s) << cs.type.toStdString();
        const QString msg = QString::fromLatin1(smtp.message(k));
        EXPECT_TRUE(msg.contains(u"Content-Type: "_s + cs.type)) << msg.toStdString();
        EXPECT_TRUE(msg.contains(u"taro@example.jp</p>"_s) || cs.html.isNull()) << msg.toStdString();
        if (cs.attach) {
            EXPECT_TRUE(msg.contains(QString::fromLatin1(QByteArray("ATTACHED-BYTES").toBase64())));
        }
    }
}

// An attachment that cannot be read fails the run once, before the first address, naming the file; every
// row stays unsent, and a retry once the file is back sends them all.
TEST_F(MailRunTest, AnAttachmentThatCannotBeReadFailsTheRunOnceBeforeAnyAddress) {
    const QString good = dir.filePath(u"案内.pdf"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(good, "FIRST-FILE"));
    const QString locked = dir.filePath(u"locked.pdf"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(locked, "LOCKED"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const QString bookFile = dir.filePath(u"job.lmdb"_s);
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"the open book", bookFile},
        {"a file deleted since", dir.filePath(u"消えた.pdf"_s)},
        {"a folder", dir.path()},
        {"a file that may not be read", locked},
    };
    for (int no = 1; no <= 7; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    content(u"本文"_s, QVariant(), 3);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        messages.clear();
        const qsizetype eventsBefore = smtp.events().size();
        const qsizetype sentBefore = received().size();
        c.execute(u"DELETE FROM ATTACH"_s);
        c.execute(u"INSERT INTO ATTACH (ATTACH_NO, SEQNO, FILENAME) VALUES (3, 1, ?), (3, 2, ?)"_s, {good, k.path});
        const int job = [&] {
            const files::testing::ModesApply modes;  // the locked file stays locked for root too
            EXPECT_EQ(modes.problem(), QString());
            return runJob();
        }();
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().at(0).contains(k.path)) << messages.texts().at(0).toStdString();
        for (int no = 1; no <= 7; ++no) EXPECT_EQ(status(job, no), u"9/"_s) << no;
        EXPECT_EQ(smtp.events().size(), eventsBefore);  // not even connected

        c.execute(u"UPDATE ATTACH SET FILENAME = ? WHERE SEQNO = 2"_s, {good});
        letRunEnd();
        EXPECT_TRUE(Mail().retry(job));
        EXPECT_EQ(messages.texts().size(), 1);
        for (int no = 1; no <= 7; ++no) EXPECT_EQ(status(job, no), u"0/0"_s) << no;
        const qsizetype sent = received().size();
        ASSERT_EQ(sent, sentBefore + 7);
        EXPECT_EQ(QString::fromLatin1(smtp.message(int(sent))).count(QString::fromLatin1(QByteArray("FIRST-FILE").toBase64())), 2);
    }
    EXPECT_GE(dbtesting::heldLocks(bookFile), 1);  // the book was never opened beside the engine
}

// No regular file, or more than a mail can carry: the run ends at once with one message naming the file and
// why, nothing waits on it (a watchdog feeds a FIFO that is waited on, failing the test instead of hanging it),
// nothing is sent, and every row stays for a retry.
TEST_F(MailRunTest, AnAttachmentThatIsNoFileOrBeyondAMailEndsTheRunAtOnce) {
    const QString good = dir.filePath(u"案内.pdf"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(good, "FIRST-FILE"));
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kMailBytes + 1);
    ASSERT_TRUE(unfit.made());
    // Sparse: as large as they claim, costing nothing on the disk.
    const auto sparse = [&](const QString& name, qsizetype size) {
        const QString path = dir.filePath(name);
        EXPECT_NO_FATAL_FAILURE(writeBytes(path, ""));
        EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
        return path;
    };
    const QString half1 = sparse(u"half1.pdf"_s, namedfile::kMailBytes / 2 + 1);
    const QString half2 = sparse(u"half2.pdf"_s, namedfile::kMailBytes / 2);
    const struct {
        const char* what;
        QStringList files;
        QString named, why;
    } cases[] = {
        {"a FIFO", {good, unfit.fifo}, unfit.fifo, u"通常のファイルではありません"_s},
        {"a device", {good, u"/dev/null"_s}, u"/dev/null"_s, u"通常のファイルではありません"_s},
        {"a link to a FIFO", {good, unfit.linkToFifo}, unfit.linkToFifo, u"通常のファイルではありません"_s},
        {"a file beyond what a mail carries", {unfit.large, good}, unfit.large, u"18,000,000 バイトを超えています"_s},
        {"files beyond it together", {half1, good, half2}, half2, u"ほかのファイルと合わせて 18,000,000 バイトを超えています"_s},
    };
    for (int no = 1; no <= 3; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    content(u"本文"_s, QVariant(), 3);
    int job = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        messages.clear();
        const qsizetype eventsBefore = smtp.events().size();
        c.execute(u"DELETE FROM ATTACH"_s);
        for (qsizetype i = 0; i < k.files.size(); ++i)
            c.execute(u"INSERT INTO ATTACH (ATTACH_NO, SEQNO, FILENAME) VALUES (3, ?, ?)"_s, {int(i + 1), k.files.at(i)});
        {
            const files::testing::FifoWatchdog watchdog({unfit.fifo});
            job = runJob();
            EXPECT_FALSE(watchdog.fired()) << "the run waited on the FIFO";
        }
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts().at(0), u"添付ファイルを読み込めないため、送信しませんでした。\nファイルを読み込めません: %1 (%2)"_s.arg(k.named, k.why));
        for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"9/"_s) << no;
        EXPECT_EQ(smtp.events().size(), eventsBefore);  // not even connected
    }
    // Sent again (ｴﾗｰのものを再送) once the files are within what a mail carries.
    for (const QString& path : {half1, half2}) ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 1000), 0);
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"0/0"_s) << no;
    EXPECT_EQ(received().size(), 3);
}

// A picture of the HTML that cannot be read or is no image ends the run at once with one message naming it and
// why, before the server is even reached: nothing is sent and every row stays for a retry (a watchdog feeds a
// FIFO waited on, failing the test instead of hanging it). Once the picture is right, the retry sends every
// row with it embedded and no local path in any message.
TEST_F(MailRunTest, APictureThatCannotBeReadEndsTheRunAtOnce) {
    const auto picture = [&](const QString& name, qsizetype size = 0) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        // Sparse past its end: still a picture by its first bytes, costing nothing on the disk.
        if (size) {
            EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
        }
        return path;
    };
    const QString good = picture(u"案内.png"_s);
    const QString large = picture(u"large.png"_s, namedfile::kMailBytes + 1);
    const QString half1 = picture(u"half1.png"_s, namedfile::kMailBytes / 2 + 1);
    const QString half2 = picture(u"half2.png"_s, namedfile::kMailBytes / 2);
    const QString locked = picture(u"locked.png"_s);
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const QString text = dir.filePath(u"notes.png"_s);
    ASSERT_NO_FATAL_FAILURE(writeBytes(text, "plain text under a picture's name"));
    const files::testing::UnfitFiles unfit(dir.path(), 0);
    ASSERT_TRUE(unfit.made());
    const QString gone = dir.filePath(u"消えた.png"_s);
    const QString notRegular = u"通常のファイルではありません"_s;
    const struct {
        const char* what;
        QStringList pictures;
        QString named, why;
    } cases[] = {
        {"missing", {good, gone}, gone, u"ファイルがありません"_s},
        {"a folder", {good, dir.path()}, dir.path(), notRegular},
        {"a FIFO", {good, unfit.fifo}, unfit.fifo, notRegular},
        {"a link to a FIFO", {unfit.linkToFifo}, unfit.linkToFifo, notRegular},
        {"a device", {u"/dev/null"_s}, u"/dev/null"_s, notRegular},
        {"unreadable", {good, locked}, locked, u"読み取りの権限がありません"_s},
        {"past the bound", {large, good}, large, u"18,000,000 バイトを超えています"_s},
        {"past the bound together", {half1, good, half2}, half2, u"ほかのファイルと合わせて 18,000,000 バイトを超えています"_s},
        {"no image", {text}, text, u"画像ではありません"_s},
        {"the open book", {dir.filePath(u"job.lmdb"_s)}, dir.filePath(u"job.lmdb"_s), u"使用中です"_s},
    };
    for (int no = 1; no <= 3; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    int job = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        QString html = u"<p>{{姓}}</p>"_s;
        for (const QString& path : k.pictures) html += u"<img src=\""_s + path + u"\">"_s;
        content(u"本文"_s, html);
        messages.clear();
        const qsizetype eventsBefore = smtp.events().size();
        {
            const files::testing::FifoWatchdog watchdog({unfit.fifo});
            const files::testing::ModesApply modes;  // the locked picture stays locked for root too
            EXPECT_EQ(modes.problem(), QString());
            job = runJob();
            EXPECT_FALSE(watchdog.fired()) << "the run waited on the FIFO";
        }
        EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を読み込めないため、送信しませんでした。\nファイルを読み込めません: %1 (%2)"_s.arg(k.named, k.why)});
        for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"9/"_s) << no;
        EXPECT_EQ(smtp.events().size(), eventsBefore);  // not even connected
    }

    // Sent again (ｴﾗｰのものを再送) once the content names a good picture, by path and as a file: URL; a web
    // address and cid: stay as written.
    content(u"本文"_s, QString(u"<p>{{姓}}</p><img src=\""_s + good + u"\"><img src=\""_s + QUrl::fromLocalFile(good).toString() +
                               u"\"><img src=\"https://example.jp/a.png\"><img src=\"cid:b@example.jp\">"_s));
    messages.clear();
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"0/0"_s) << no;
    ASSERT_EQ(received().size(), 3);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QJsonObject msg = parsedMail(smtp.message(3), dir.filePath(u"sent.eml"_s));
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[text/plain,multipart/related[text/html,image/png]]"_s);
    const QJsonArray leaves = msg[u"leaves"_s].toArray();
    const QString sentHtml = leaves.at(1).toObject()[u"text"_s].toString();
    EXPECT_FALSE(sentHtml.contains(dir.path())) << sentHtml.toStdString();
    const QString cid = leaves.at(2).toObject()[u"content_id"_s].toString();
    EXPECT_EQ(sentHtml.count(u"src=\"cid:"_s + cid.mid(1, cid.size() - 2) + u'"'), 2) << sentHtml.toStdString();
    EXPECT_TRUE(sentHtml.contains(u"<img src=\"https://example.jp/a.png\"><img src=\"cid:b@example.jp\">"_s));
    EXPECT_EQ(QByteArray::fromBase64(leaves.at(2).toObject()[u"bytes"_s].toString().toLatin1()), goodFile.readAll());
}

// A local file the merge puts into the HTML (here an address's given name), as a picture, into a style
// attribute or a style element, is never read and its path never goes out: the run ends at that address with
// one message; the addresses before it went, it and the rest stay for a retry.
TEST_F(MailRunTest, AFileTheMergeNamesEndsTheRunAtItsAddress) {
    const QString secret = dir.filePath(u"secret.png"_s);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(secret, "PNG"));
    for (int no = 1; no <= 3; ++no)
        addAddress(no, u"姓%1"_s.arg(no), no == 2 ? secret : u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    for (const QString& html : {u"<p>{{姓}}</p><img src=\"{{名}}\">"_s,
                                u"<p style=\"background-image:url({{名}})\">{{姓}}</p>"_s,
                                u"<style>p { background: url('{{名}}') }</style><p>{{姓}}</p>"_s}) {
        content(QVariant(), html);
        messages.clear();
        const qsizetype before = received().size();
        const int job = runJob();
        EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を送れないため、送信を中止しました。\nファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(secret)})
            << html.toStdString();
        EXPECT_EQ(received().mid(before), QStringList{u"a1@example.jp"_s}) << html.toStdString();
        EXPECT_EQ(status(job, 1), u"0/0"_s);
        EXPECT_EQ(status(job, 2), u"9/"_s);
        EXPECT_EQ(status(job, 3), u"9/"_s);
        EXPECT_EQ(errCount(job), 2);  // recounted: the two not done
    }
}

// A questionnaire placeholder is filled as written: a character reference it brings into an SVG <style> (whose
// text the parser decodes) is read as a browser reads it, and the local file it names ends the run at the
// first address; nothing is sent.
TEST_F(MailRunTest, AReferenceAPlaceholderBringsIntoAnSvgStyleIsReadAsABrowserReadsIt) {
    const QString secret = dir.filePath(u"secret.png"_s);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(secret, "PNG"));
    for (int no = 1; no <= 3; ++no) addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
    content(QVariant(), u"<svg><style>rect{fill:url(#%ENQ_NAME#%)}</style><rect width=\"9\" height=\"9\"/></svg>"
                        u"<p>{{姓}}</p>"_s);
    letPreparationRun();
    letRunEnd();
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"&#47;"_s + secret.mid(1), u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を送れないため、送信を中止しました。\nファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(secret)});
    EXPECT_TRUE(received().isEmpty());
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(job, no), u"9/"_s) << no;
}

// A file: URL of another machine, a Windows or a UNC path in the content ends the run before anything is sent,
// with one message naming it. One that names this machine by a host (127.0.0.1, [::1], localhost., its name),
// in the content or in an address's value, is the picture, embedded; another machine's path in an address's
// value ends the run at that address.
TEST_F(MailRunTest, FilesOfOtherMachinesAreRefusedAndThisMachinesEmbedded) {
    const QString logo = dir.filePath(u"logo.png"_s);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(logo, "PNG"));
    char own[256] = {};
    ASSERT_EQ(::gethostname(own, sizeof own - 1), 0);
    const QString here[] = {u"file://127.0.0.1"_s + logo, u"file://[::1]"_s + logo, u"file://localhost."_s + logo,
                            u"file://"_s + QString::fromLocal8Bit(own) + logo};
    for (int no = 1; no <= 4; ++no) {
        addAddress(no, u"姓%1"_s.arg(no), u"名"_s, u"a%1@example.jp"_s.arg(no), false);
        c.execute(u"UPDATE ADDRESS SET MAIL2 = ? WHERE ADDRESS_NO = ?"_s, {here[no - 1], no});
    }

    for (const QString& other : {u"file://fileserver/share/logo.png"_s, u"\\\\fileserver\\share\\logo.png"_s,
                                 u"C:\\Users\\sato\\logo.png"_s}) {
        content(u"本文"_s, QString(u"<p>{{姓}}</p><img src=\""_s + logo + u"\"><img src=\""_s + other + u"\">"_s));
        messages.clear();
        const qsizetype eventsBefore = smtp.events().size();
        const int job = runJob();
        EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を読み込めないため、送信しませんでした。\nファイルを読み込めません: %1 (このコンピューターのファイルではありません)"_s.arg(other)});
        for (int no = 1; no <= 4; ++no) EXPECT_EQ(status(job, no), u"9/"_s) << no;
        EXPECT_EQ(smtp.events().size(), eventsBefore);
    }

    // The content's picture, named by this machine's names in the content and in each address's value.
    QString html = u"<p>{{姓}}</p><img src=\"{{メール2}}\">"_s;
    for (const QString& name : here) html += u"<img src=\""_s + name + u"\">"_s;
    content(u"本文"_s, html);
    messages.clear();
    const int job = runJob();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    for (int no = 1; no <= 4; ++no) {
        EXPECT_EQ(status(job, no), u"0/0"_s) << no;
        const QJsonObject msg = parsedMail(messageWith(u"a%1@example.jp"_s.arg(no)).toLatin1(), dir.filePath(u"sent.eml"_s));
        EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[text/plain,multipart/related[text/html,image/png]]"_s);
        const QJsonArray leaves = msg[u"leaves"_s].toArray();
        const QString sentHtml = leaves.at(1).toObject()[u"text"_s].toString();
        const QString cid = leaves.at(2).toObject()[u"content_id"_s].toString();
        EXPECT_EQ(sentHtml.count(u"src=\"cid:"_s + cid.mid(1, cid.size() - 2) + u'"'), 5) << sentHtml.toStdString();
        EXPECT_FALSE(sentHtml.contains(logo)) << sentHtml.toStdString();
    }

    // Another machine's path that an address's value puts there.
    c.execute(u"UPDATE ADDRESS SET MAIL2 = ? WHERE ADDRESS_NO = 2"_s, {u"file://fileserver/share/logo.png"_s});
    content(u"本文"_s, QString(u"<p>{{姓}}</p><img src=\""_s + logo + u"\"><img src=\"{{メール2}}\">"_s));
    messages.clear();
    const qsizetype before = received().size();
    const int second = runJob();
    EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を送れないため、送信を中止しました。\nファイルを読み込めません: file://fileserver/share/logo.png (このコンピューターのファイルではありません)"_s});
    EXPECT_EQ(received().mid(before), QStringList{u"a1@example.jp"_s});
    EXPECT_EQ(status(second, 2), u"9/"_s);
}

// A picture an SVG animation gives an image in turn (<set>, <animate> of href or xlink:href) is read as the
// content's other pictures are: embedded by its cid: where it can be read, the run refused once before the
// server is asked where it cannot, and one an address's value puts there refused at that address.
TEST_F(MailRunTest, APictureAnSvgAnimationGivesIsReadAsTheOtherPictures) {
    const QString logo = dir.filePath(u"logo.png"_s);
    const QString badge = dir.filePath(u"badge.png"_s);
    for (const QString& path : {logo, badge}) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(path == logo ? Qt::red : Qt::blue);
        ASSERT_TRUE(image.save(path, "PNG"));
    }
    const auto svg = [](const QString& to, const QString& value) -> QString {
        return u"<p>{{姓}}様</p><svg><image href=\"https://example.jp/a.png\" width=\"90\" height=\"60\">"
               u"<set attributeName=\"href\" to=\""_s + to + u"\" begin=\"1s\"/><animate attributeName=\"xlink:href\" "
               u"values=\"https://example.jp/b.png; "_s + value + u"\" dur=\"2s\"/></image></svg>"_s;
    };
    addAddress(1, u"山田"_s, dir.filePath(u"secret.png"_s), u"a1@example.jp"_s, false);

    content(QVariant(), svg(logo, QUrl::fromLocalFile(badge).toString()));
    int job = runJob();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    const QJsonObject msg = parsedMail(smtp.message(1), dir.filePath(u"sent.eml"_s));
    EXPECT_EQ(msg[u"structure"_s].toString(), u"multipart/alternative[multipart/related[text/html,image/png,image/png]]"_s);
    const QJsonArray leaves = msg[u"leaves"_s].toArray();
    const QString html = leaves.at(0).toObject()[u"text"_s].toString();
    EXPECT_FALSE(html.contains(dir.path())) << html.toStdString();
    const auto cid = [&](int leaf) { return leaves.at(leaf).toObject()[u"content_id"_s].toString().mid(1).chopped(1); };
    EXPECT_TRUE(html.contains(u"to=\"cid:"_s + cid(1) + u'"')) << html.toStdString();
    EXPECT_TRUE(html.contains(u"values=\"https://example.jp/b.png; cid:"_s + cid(2) + u'"')) << html.toStdString();

    const QString gone = dir.filePath(u"gone.png"_s);
    content(QVariant(), svg(logo, gone));
    messages.clear();
    job = runJob();
    EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を読み込めないため、送信しませんでした。\nファイルを読み込めません: %1 (ファイルがありません)"_s.arg(gone)});
    EXPECT_EQ(status(job, 1), u"9/"_s);

    content(QVariant(), svg(u"{{名}}"_s, badge));
    messages.clear();
    job = runJob();
    EXPECT_EQ(messages.texts(), QStringList{u"HTMLの画像を送れないため、送信を中止しました。\nファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(dir.filePath(u"secret.png"_s))});
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_EQ(received().size(), 1);
}

TEST_F(MailRunTest, StopEndsAfterTheFirstRowAndKeepsTheErrorCount) {
    content(u"x"_s, QVariant());
    addAddress(1, u"無"_s, u"住所"_s, QVariant(), false);
    for (int no = 2; no <= 4; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = runJob([](frmExecutingMail* w) { w->stopButton->click(); });
    EXPECT_EQ(status(job, 1), u"1/12021"_s);
    for (int no = 2; no <= 4; ++no) EXPECT_EQ(status(job, no), u"9/"_s);
    EXPECT_EQ(errCount(job), 0);
    EXPECT_TRUE(received().isEmpty());
    // Retry sends the failed and the unsent rows; nothing that went out goes again.
    c.execute(u"UPDATE SENDLOG SET TO_ADDRESS = 'one@example.jp' WHERE ADDRESS_NO = 1"_s);
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_EQ(received(), (QStringList{u"one@example.jp"_s, u"a2@example.jp"_s, u"a3@example.jp"_s, u"a4@example.jp"_s}));
    letRunEnd();
    EXPECT_TRUE(Mail().retry(job));
    EXPECT_EQ(received().size(), 4);
    EXPECT_EQ(errCount(job), 0);
}

TEST_F(MailRunTest, NoServerFailsTheRunAndChangesNoRow) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, u"a@example.jp"_s, false);
    base.execute(u"UPDATE ACCOUNT SET SMTP_PORT = '1'"_s);
    const int job = runJob();
    EXPECT_EQ(messages.texts(), QStringList{u"メールサーバへ接続出来ませんでした"_s});
    EXPECT_EQ(status(job, 1), u"9/"_s);
}

// The run's windows close after its message; the window the user started from is active again (the
// window system leaves none active otherwise, and keys go nowhere until a click).
TEST_F(MailRunTest, AfterTheRunsMessageTheStartingWindowIsActive) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, u"a@example.jp"_s, false);
    base.execute(u"UPDATE ACCOUNT SET SMTP_PORT = '1'"_s);
    QWidget start;
    start.show();
    start.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &start; }));
    runJob();
    EXPECT_EQ(messages.texts(), QStringList{u"メールサーバへ接続出来ませんでした"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &start; }));
}

// A list where one sender address belongs: the run says so and sends nothing, before any login.
TEST_F(MailRunTest, ASenderAddressListIsRefusedBeforeAnythingIsSent) {
    content(u"x"_s, QVariant());
    addAddress(1, u"a"_s, u"b"_s, u"a@example.jp"_s, false);
    base.execute(u"UPDATE ACCOUNT SET MAIL_ADDRESS = 'a@b.jp,c@d.jp'"_s);
    const int job = runJob();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).contains(u"a@b.jp,c@d.jp"_s)) << messages.texts().at(0).toStdString();
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_TRUE(smtp.events().isEmpty());
}

// The server closes the connection after every second message: the run connects again and goes on.
TEST_F(MailRunTest, ADroppedConnectionIsConnectedAgain) {
    mail::testing::MailPeer limited{mail::testing::MailPeer::Kind::Smtp, {u"--limit"_s, u"2"_s}};
    ASSERT_TRUE(limited.isRunning());
    base.execute(u"UPDATE ACCOUNT SET SMTP_PORT = ?"_s, {QString::number(limited.port())});
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 5; ++no) addAddress(no, u"a"_s, u"b"_s, u"a%1@example.jp"_s.arg(no), false);
    const int job = runJob();
    for (int no = 1; no <= 5; ++no) EXPECT_EQ(status(job, no), u"0/0"_s) << no;
    EXPECT_TRUE(messages.shown().isEmpty());
    int sent = 0, connects = 0;
    for (const QJsonObject& e : limited.events()) {
        sent += e[u"event"_s].toString() == u"message"_s;
        connects += e[u"event"_s].toString() == u"connect"_s;
    }
    EXPECT_EQ(sent, 5);
    EXPECT_EQ(connects, 3);
}

TEST_F(MailRunTest, PopBeforeSmtpAsksForAMissingLogin) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) {
        ASSERT_NE(qobject_cast<frmExecutingMail*>(d), nullptr);
        // Enter presses nothing in the run window (中止 only by Space or a click); OK in the login.
        formstesting::expectEnter(formstesting::enterSeen(d), {u"frmExecutingMail"_s, {}, {}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
    });
    dialogs.onModal([](QDialog* d) {
        auto* ask = qobject_cast<frmPasswd*>(d);
        ASSERT_NE(ask, nullptr);
        formstesting::expectEnter(formstesting::enterSeen(ask), {u"frmPasswd"_s, u"okButton"_s, u"okButton"_s});
        EXPECT_EQ(ask->useridEdit->text(), u"taro"_s);
        EXPECT_EQ(ask->passwordEdit->text(), u""_s);
        ask->passwordEdit->setText(u"pw"_s);
        ask->okButton->click();
    });
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_TRUE(messages.shown().isEmpty());
    QStringList commands;
    for (const QJsonObject& e : pop.events()) commands << e[u"command"_s].toString();
    EXPECT_TRUE(commands.contains(u"PASS"_s) || commands.contains(u"AUTH"_s) || commands.contains(u"APOP"_s))
        << commands.join(u' ').toStdString();
    // What was typed is not stored.
    EXPECT_EQ(base.scalar(u"SELECT COALESCE(PSWD, '') FROM ACCOUNT"_s).toString(), u""_s);
}

TEST_F(MailRunTest, PopBeforeSmtpWithTheStoredLoginAsksNothing) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    base.execute(u"UPDATE ACCOUNT SET PSWD = ?"_s, {accountsecret::store(7, u"pw"_s)});
    const int job = runJob();  // a login window would fail the script: only the run window is expected
    EXPECT_EQ(status(job, 1), u"0/0"_s);
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(dialogs.modalsShown(), 2);  // preparation and run
    EXPECT_FALSE(pop.events().isEmpty());
}

TEST_F(MailRunTest, AFailedPopLoginSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) { EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000)); });
    dialogs.onModal([](QDialog* d) { d->reject(); });  // closed: the stored (empty) password is tried
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(u"メールサーバへ接続出来ませんでした\n"_s)) << messages.texts().at(0).toStdString();
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_TRUE(received().isEmpty());
}

// The POP server stands for one elsewhere: without TLS the password goes to it only when the setting lists
// it, and the refusal names the setting.
TEST_F(MailRunTest, PopPasswordGoesInClearOnlyToAHostTheSettingLists) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    base.execute(u"UPDATE ACCOUNT SET PSWD = ?"_s, {accountsecret::store(7, u"pw"_s)});
    poplogin::setLocalMachineTest([](const QString&) { return false; });
    const auto cleanup = qScopeGuard([] {
        poplogin::setLocalMachineTest({});
        QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings/PlainPasswordHosts"_s);
    });
    const auto popCommands = [&] {
        QStringList commands;
        for (const QJsonObject& e : pop.events()) commands << e[u"command"_s].toString();
        return commands;
    };
    int job = runJob();
    ASSERT_EQ(messages.texts().size(), 1);
    const QString shown = messages.texts().at(0);
    EXPECT_TRUE(shown.startsWith(u"メールサーバへ接続出来ませんでした\n"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"Settings/PlainPasswordHosts"_s)) << shown.toStdString();
    EXPECT_FALSE(popCommands().contains(u"USER"_s) || popCommands().contains(u"PASS"_s))
        << popCommands().join(u' ').toStdString();
    EXPECT_EQ(status(job, 1), u"9/"_s);
    EXPECT_TRUE(received().isEmpty());

    messages.clear();
    forms::saveSetting(u"Lumaro"_s, u"Settings"_s, u"PlainPasswordHosts"_s, u"mail.example.jp, 127.0.0.1"_s);
    job = runJob();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(popCommands().contains(u"PASS"_s));
    EXPECT_EQ(status(job, 1), u"0/0"_s);
}

// A key file that others may read is not used: the run says which file, and no login is tried.
TEST_F(MailRunTest, ARefusedKeyFileIsNamedAndNoLoginIsTried) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    base.execute(u"UPDATE ACCOUNT SET PSWD = ?"_s, {accountsecret::store(7, u"pw"_s)});
    const QString key = secrets::filecipher::keyFilePath();
    if (!QFile::exists(key)) GTEST_SKIP() << "the password went to a desktop secret service, not the key file";
    const QFileDevice::Permissions was = QFile::permissions(key);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(key, was); });
    ASSERT_TRUE(QFile::setPermissions(key, was | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const int job = runJob();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(u"メールサーバへ接続出来ませんでした\n"_s));
    EXPECT_TRUE(messages.texts().at(0).contains(key)) << messages.texts().at(0).toStdString();
    EXPECT_TRUE(pop.events().isEmpty());
    EXPECT_EQ(status(job, 1), u"9/"_s);
}

// A line break typed into the login window would send commands of its own: nothing goes to the server.
TEST_F(MailRunTest, ALineBreakInTheTypedLoginSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(popJob());
    letPreparationRun();
    dialogs.onModal([&](QDialog* d) { EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000)); });
    dialogs.onModal([](QDialog* d) {
        auto* ask = qobject_cast<frmPasswd*>(d);
        ASSERT_NE(ask, nullptr);
        ask->passwordEdit->setText(u"pw\r\nDELE 1"_s);
        ask->okButton->click();
    });
    ASSERT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
    const int job = c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    ASSERT_EQ(messages.texts().size(), 1);
    const QStringList lines = messages.texts().at(0).split(u'\n');
    EXPECT_EQ(lines.at(0), u"メールサーバへ接続出来ませんでした"_s);
    EXPECT_TRUE(lines.size() == 2 && lines.at(1).contains(u"改行"_s)) << messages.texts().at(0).toStdString();
    EXPECT_FALSE(messages.texts().at(0).contains(u"DELE"_s));
    EXPECT_TRUE(pop.events().isEmpty());
    EXPECT_EQ(status(job, 1), u"9/"_s);
}

// A merge that failed is not sent: its row fails with the general error number and the run goes on.
TEST_F(MailRunTest, AFailedMergeIsNotSent) {
    c.execute(u"INSERT INTO FIELD (FIELD_ID, FIELD_NAME, ATTR, IME, DISP_SEQNO) VALUES ('GHOST', '幽霊', 'T', '1', 99)"_s);
    addAddress(1, u"a"_s, u"b"_s, u"a1@example.jp"_s, false);
    addAddress(2, u"a"_s, u"b"_s, u"a2@example.jp"_s, false);
    content(u"{{幽霊}}"_s, QVariant());
    const int job = runJob();
    EXPECT_EQ(status(job, 1), u"1/11100"_s);
    EXPECT_EQ(status(job, 2), u"1/11100"_s);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(errCount(job), 2);
}

// A stray Enter on the focused stop button sends on; Escape still ends the window (here before the first
// row, so nothing leaves).
TEST_F(MailRunTest, EnterDoesNotStopTheRunAndEscapeDoes) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, u"k%1@example.jp"_s.arg(no), false);
    const int sent = runJob([](frmExecutingMail* w) {
        w->stopButton->setFocus();
        QTest::keyClick(w->stopButton, Qt::Key_Return);
        QTest::keyClick(w->stopButton, Qt::Key_Enter);
    });
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(sent, no), u"0/0"_s);
    const int stopped = runJob([](frmExecutingMail* w) { QTest::keyClick(w->stopButton, Qt::Key_Escape); });
    for (int no = 1; no <= 3; ++no) EXPECT_EQ(status(stopped, no), u"9/"_s);
    EXPECT_EQ(received().size(), 3);
}
