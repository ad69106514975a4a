/*
 * Drives the project navigator end to end for mail, fax and print sends against a fresh address
 * book, a local SMTP peer, a temporary fax folder and, when one can run, a private print server.
 * Each test builds a project with project() and queues its dialog answers with then<Cont_Sel> and
 * letRun before pressing a send button, because that press runs each modal window in turn. Results
 * are read back from SENDBOX and SENDLOG through lastJob and logRows, and from the peer through
 * recipients. Settings and the fax program factory are cleared in both SetUp and TearDown, so no
 * test sees another test's line or folder.
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/Cont_Sel.h"
#include "platform/fax/FaxSettings.h"
#include "platform/forms/Settings.h"
#include "platform/mail/Mime.h"
#include "platform/mail/testing/MailPeer.h"
#include "platform/print/Printers.h"
#include "platform/print/testing/PdfReadBack.h"
#include "platform/print/testing/PrivateCups.h"
#include "platform/text/Iso2022Jp.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

using projects::Cont_Sel;

namespace {

// Body of content 5; the mail, fax and print tests each look for it in what was delivered.
const QString kBody = u"春のご案内の本文です。"_s;

// A book with FAX1 and three addresses (condition set 7: 山田 and 山本; set 8: nobody; set 9: 川口 only),
// a text content 5, account 7 of base.mdb sending to the test SMTP peer, and no fax line set up.
class ProjectSendTest : public ProjectsTest {
protected:
    void SetUp() override {
        ProjectsTest::SetUp();
        // Test mode points standard paths at test locations before the settings group is removed.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings"_s);
        // Resets the fax program factory to empty so that a factory set by an earlier test does
        // not carry over.
        fax::setProgramFactory({});
        // Every send goes to this peer's port, so a peer that failed to start ends the test here
        // with its error.
        ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
        // The fixture's own book is closed and replaced by one that also has a FAX1 text field,
        // which the fax test's send-type dialog offers.
        c.close();
        QList<FieldGridRow> fields = testing_books::sampleFields();
        fields << testing_books::textField(u"FAX1"_s, u"FAX番号"_s, 20);
        book = testing_books::makeBook(dir, u"send.lmdb"_s, fields);
        c.open(book);
        const QStringList names{u"山田"_s, u"川口"_s, u"山本"_s};
        // Address numbers 1 to 3 map to the three names, and each mail address and fax number ends
        // in that number, which logRows and recipients later show.
        for (int no = 1; no <= 3; ++no) {
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, MAIL1, FAX1) VALUES (?, ?, ?, ?)"_s,
                      {no, names.at(no - 1), u"a%1@example.jp"_s.arg(no), u"03-2222-000%1"_s.arg(no)});
            c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, 0, '2026/12/14')"_s, {no});
        }
        // Each set has one row on NAME1 with S_METHOD '1': set 7 on 山 matches addresses 1 and 3,
        // set 8 matches none, and set 9 on 川 matches address 2 only.
        for (const auto& [set, value] : {std::pair{7, u"山"_s}, std::pair{8, u"該当なし"_s}, std::pair{9, u"川"_s}})
            c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL) "
                      u"VALUES (?, 1, 'NAME1', 'S', '1', ?)"_s,
                      {set, value});
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, ATTACH_NO, CREATE_DATE) VALUES (5, ?, 0, '2026/12/14')"_s,
                  {kBody});
        // The account lives in the base database, not the book; all other accounts are deleted so
        // account 7 is the one the sender row names, and its SMTP port is the peer's.
        db::Connection b(base);
        b.execute(u"DELETE FROM ACCOUNT"_s);
        b.execute(u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, SENDER, MAIL_ADDRESS, SMTP_HOST, SMTP_PORT, "
                  u"OFFICE_NAME, AREA_NUMBER, TEL_NUMBER) VALUES (7, 0, 'A', '本社', 'ルマロ', 'sales@example.jp', "
                  u"'127.0.0.1', ?, 'ルマロ商事', '03', '12345678')"_s,
                  {QString::number(smtp.port())});
    }
    void TearDown() override {
        // Cleared again so that a factory or FaxFolder setting made during a test does not leak
        // into the next one.
        fax::setProgramFactory({});
        QSettings(u"Lumaro"_s, u"Lumaro"_s).remove(u"Settings"_s);
        ProjectsTest::TearDown();
    }

    // A project with the four rows of one mode ("メール" from 1, "FAX" from 5, "印刷" from 9), all chosen.
    int project(const QString& mode, const QString& subject, int set) {
        // Each mode's four rows get their own number range, e.g. FAX gives rows 5 to 8; the sender
        // row always names account 7 and the content row content 5.
        const int first = mode == u"メール"_s ? 1 : mode == u"FAX"_s ? 5 : 9;
        const int p = addRow(0, u"P"_s, u"p"_s);
        addJobRow(p, first, mode, u"発信者"_s, u"本社"_s, 7);
        addJobRow(p, first + 1, mode, u"サブジェクト"_s, subject);
        addJobRow(p, first + 2, mode, u"コンテンツ"_s, u"春[テキスト]"_s, 5);
        // Print names target rows where the other modes name recipients; set 0 means all data, and
        // any other number means that condition set.
        addJobRow(p, first + 3, mode, mode == u"印刷"_s ? u"対象データ"_s : u"送付先"_s,
                  set ? u"条件"_s : u"全てのデータ"_s, set);
        return p;
    }
    // The next modal window (its title checked) runs its course and closes by itself.
    void letRun(const QString& title) {
        // Registered now, the handler runs when the next modal dialog opens and fails if that
        // dialog is still visible after a minute.
        dialogs.onModal([title](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), title);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000)) << title.toStdString();
        });
    }
    // Presses the send button with the send-type dialog answered by OK; the job's windows run to their end.
    void send(Prj_Nav& nav, int button, const QString& runTitle) {
        // Handlers are used in the order the windows open: the send-type dialog, then the
        // preparation window, then the run window, so all three are queued before the button is
        // triggered.
        then<Cont_Sel>([](Cont_Sel& d) { d.okButton->click(); });
        letRun(u"送信の準備をしています..."_s);
        letRun(runTitle);
        nav.button(button)->trigger();
    }
    // The project's send run from the navigator to the end of its job, without a message on the way.
    void sendProject(int p, int button, const QString& runTitle) {
        navigate([&](Prj_Nav& nav) {
            click(nav, p);
            send(nav, button, runTitle);
            nav.reject();
        });
        // Any message box during the send, such as an error, fails here with all its texts joined.
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    }
    // The last send box row as CONTENT_TYPE|SUBJECT|CONTENT_NO|USE_CONTENT|ACCOUNT_NO, "" for none.
    QString lastJob() {
        // Newest job first, so the first row is the one the last send created; an empty send box
        // gives an empty string.
        db::Recordset rs = c.query(u"SELECT * FROM SENDBOX ORDER BY SENDBOX_NO DESC"_s);
        if (rs.eof()) return {};
        QStringList parts;
        for (const QString& col : {u"CONTENT_TYPE"_s, u"SUBJECT"_s, u"CONTENT_NO"_s, u"USE_CONTENT"_s, u"ACCOUNT_NO"_s})
            parts << rs.text(col);
        return parts.join(u'|');
    }
    // The last job's log rows as "address:destination:status", in address order.
    QStringList logRows() {
        QStringList out;
        // MAX(SENDBOX_NO) limits the log to the newest job, and address order keeps the list
        // independent of send order.
        for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO, TO_ADDRESS, STATUS FROM SENDLOG WHERE SENDBOX_NO = "
                                        u"(SELECT MAX(SENDBOX_NO) FROM SENDBOX) ORDER BY ADDRESS_NO"_s);
             !rs.eof(); rs.moveNext())
            out << QStringList{rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString()}.join(u':');
        return out;
    }
    int jobCount() { return c.scalar(u"SELECT COUNT(*) FROM SENDBOX"_s).toInt(); }
    // The recipients of each message the SMTP peer received, and the messages themselves.
    QStringList recipients() {
        QStringList out;
        for (const QJsonObject& e : smtp.events())
            if (e[u"event"_s].toString() == u"message"_s)
                for (const QJsonValue& r : e[u"recipients"_s].toArray()) out << r.toString();
        // Sorted because the peer may receive the messages and their recipients in any order.
        out.sort();
        return out;
    }

    // Constructed before SetUp runs; SetUp asserts that it is running and hands its port to
    // account 7.
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp};
};

TEST_F(ProjectSendTest, AMailSendMailsTheProjectsSubjectAndContentToItsList) {
    // Set 7 picks addresses 1 and 3, so address 2 must get neither a log row nor a message.
    const int p = project(u"メール"_s, u"春のご案内"_s, 7);
    sendProject(p, 9, u"メール送信中..."_s);
    EXPECT_EQ(lastJob(), u"M|春のご案内|5|0|7"_s);
    EXPECT_EQ(logRows(), (QStringList{u"1:a1@example.jp:0"_s, u"3:a3@example.jp:0"_s}));
    EXPECT_EQ(recipients(), (QStringList{u"a1@example.jp"_s, u"a3@example.jp"_s}));
    // The subject is matched MIME-encoded and the body as ISO-2022-JP, because the raw message
    // bytes are compared.
    const QByteArray message = smtp.message(1);
    EXPECT_TRUE(message.contains(mail::mime::encodeWords(u"春のご案内"_s))) << message.toStdString();
    EXPECT_TRUE(message.contains(text::toIso2022Jp(kBody))) << message.toStdString();
}

// A subject typed into its row and not yet committed is stored and sent; one refused stops the send.
TEST_F(ProjectSendTest, ASubjectStillBeingTypedIsStoredAndSent) {
    // Set 0 sends to all three addresses.
    const int p = project(u"メール"_s, u"古い件名"_s, 0);
    const auto type = [](Prj_Nav& nav, const QString& text) {
        // Row 1 is the subject row; F2 opens its editor, and setText leaves the edit uncommitted
        // when send is pressed.
        nav.jobGrid->setCurrentCell(1, Prj_Nav::ColNaiyou);
        QTest::keyClick(nav.jobGrid, Qt::Key_F2);
        auto* edit = qobject_cast<QLineEdit*>(nav.jobGrid->editWindow());
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
    };
    navigate([&](Prj_Nav& nav) {
        click(nav, p);
        type(nav, u"新しい件名"_s);
        send(nav, 9, u"メール送信中..."_s);
        EXPECT_EQ(jobCount(), 1);
        // 101 characters is one over the subject limit, so the second send is refused with a
        // message and creates no job.
        type(nav, QString(101, u'x'));
        nav.button(9)->trigger();
        nav.reject();
    });
    EXPECT_EQ(messages.texts(), QStringList{u"サブジェクトは100文字以内で入力してください。"_s});
    // SYORI_NO 2 is the mail subject row; it still holds the first text, so the refused one was
    // not stored.
    EXPECT_EQ(c.scalar(u"SELECT NAIYOU FROM PRJ_DETAIL WHERE PRJ_NO = ? AND SYORI_NO = 2"_s, {p}).toString(), u"新しい件名"_s);
    EXPECT_EQ(jobCount(), 1);
    EXPECT_EQ(lastJob(), u"M|新しい件名|5|0|7"_s);
    EXPECT_EQ(recipients(), (QStringList{u"a1@example.jp"_s, u"a2@example.jp"_s, u"a3@example.jp"_s}));
}

TEST_F(ProjectSendTest, EachWayOfEndingBeforeAJobLeavesNone) {
    // Each case answers the send-type dialog one way and names the messages it must leave; set 8
    // matches no address.
    const struct {
        const char* name;
        int set;
        std::function<void(Cont_Sel&)> answer;
        QStringList messages;
    } cases[] = {
        {"cancelled", 7, [](Cont_Sel& d) { d.cancelButton->click(); }, {}},
        {"no destination field", 7,
         [](Cont_Sel& d) {
             // Index -1 leaves no destination field chosen, so OK reports the missing send type.
             d.sendTypeCombo->setCurrentIndex(-1);
             d.okButton->click();
         },
         {u"送信タイプが選択されていません"_s}},
        {"no address", 8, [](Cont_Sel& d) { d.okButton->click(); }, {u"対象レコードが存在しません"_s}},
    };
    for (const auto& k : cases) {
        const int p = project(u"メール"_s, u"件名"_s, k.set);
        // Cleared per case so each case compares only its own messages.
        messages.clear();
        navigate([&](Prj_Nav& nav) {
            click(nav, p);
            then<Cont_Sel>(k.answer);
            nav.button(9)->trigger();
            nav.reject();
        });
        EXPECT_EQ(messages.texts(), k.messages) << k.name;
        // The count covers the whole send box, so it also shows that no earlier case left a job.
        EXPECT_EQ(jobCount(), 0) << k.name;
    }
    EXPECT_TRUE(recipients().isEmpty());
}

// Without a fax line the line's window is offered first; declined, nothing is prepared. With the fax
// folder as the line, the fax of the one address is written there.
TEST_F(ProjectSendTest, AFaxSendOffersTheLineFirstAndWritesTheFaxFolder) {
    // Set 9 picks address 2 only, so exactly one fax is expected.
    const int p = project(u"FAX"_s, u"FAXご案内"_s, 9);
    QTemporaryDir folder;
    navigate([&](Prj_Nav& nav) {
        click(nav, p);
        then<Cont_Sel>([](Cont_Sel& d) {
            // The book's only fax field is preselected.
            EXPECT_EQ(d.sendTypeCombo->currentText(), u"FAX番号"_s);
            d.okButton->click();
        });
        // Answers No to the offer to open the fax settings, so the first press prepares nothing.
        messages.answer(forms::Answer::No);
        nav.button(10)->trigger();
        EXPECT_EQ(jobCount(), 0);
        // With the temporary folder saved as the line, the second press runs to the end.
        forms::saveSetting(u"Lumaro"_s, u"Settings"_s, u"FaxFolder"_s, folder.path());
        send(nav, 10, u"ＦＡＸ送信実行中..."_s);
        nav.reject();
    });
    EXPECT_EQ(messages.texts(), (QStringList{u"FAXの送信先が設定されていません。FAXの設定を開きますか？"_s, u"ＦＡＸ送信を開始します"_s}));
    EXPECT_EQ(lastJob(), u"F|FAXご案内|5|0|7"_s);
    EXPECT_EQ(logRows(), QStringList{u"2:03-2222-0002:0"_s});
    // Name order puts the PDF before its sidecar for the same fax.
    const QStringList files = QDir(folder.path()).entryList({u"fax-*"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    EXPECT_TRUE(files.at(0).endsWith(u".pdf"_s));
    QFile sidecar(folder.filePath(files.at(1)));
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(sidecar.readAll()).contains(u"03-2222-0002"_s));
    // Reading the PDF's text needs external tools; without them only the files are checked.
    EXPECT_TRUE(print::testing::pdfToolsMissing().isEmpty() ||
                print::testing::pdfText(folder.filePath(files.at(0))).contains(kBody));
}

TEST_F(ProjectSendTest, APrintSendPrintsTheContentOnTheDefaultPrinter) {
    // Skipped, with the reason, when the private print server or the PDF tools cannot run here.
    if (const QString why = print::testing::PrivateCups::missingPart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (const QString why = print::testing::pdfToolsMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    print::testing::PrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.startError().toStdString();
    ASSERT_TRUE(cups.addQueue(u"lumaro_pdf"_s)) << cups.lastOutput().toStdString();
    QString error;
    // The print send goes to the default printer, so the new queue is made the default.
    ASSERT_TRUE(print::setDefaultPrinter(u"lumaro_pdf"_s, &error)) << error.toStdString();
    const int p = project(u"印刷"_s, u"印刷ご案内"_s, 9);
    sendProject(p, 11, u"ﾄﾞｷｭﾒﾝﾄ作成中..."_s);
    EXPECT_EQ(lastJob(), u"P|印刷ご案内|5|0|7"_s);
    // Print rows have no destination, so the middle part of the log row is empty.
    EXPECT_EQ(logRows(), QStringList{u"2::0"_s});
    // Waits for the queue to finish before its jobs are read.
    ASSERT_TRUE(cups.waitForIdle(u"lumaro_pdf"_s));
    const QList<print::testing::PrivateCups::Job> jobs = cups.jobs(u"lumaro_pdf"_s);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(jobs.at(0).completed);
    EXPECT_TRUE(print::testing::pdfText(jobs.at(0).document).contains(kBody)) << print::testing::pdfText(jobs.at(0).document).toStdString();
}

}  // namespace
