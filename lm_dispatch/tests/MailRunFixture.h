/*
 * Fixture that drives mail jobs through the run window and checks what the local SMTP and POP3
 * peers received. SetUp clears the sending-window runner, opens the base database that holds the
 * account table and stores account 7 with no POP host. Tests then write content 5 and their
 * addresses, call runJob, and read the results back from SENDBOX, SENDLOG and the SMTP peer's
 * event list.
 */
#pragma once

#include "addressbook/AccountSecret.h"
#include "lm_dispatch/frmExecutingMail.h"
#include "lm_dispatch/frmPasswd.h"
#include "lm_dispatch/testing/MailRunJob.h"
#include "lm_dispatch/testing/MailRunWindow.h"
#include "lm_dispatch/tests/JobFixture.h"
#include "platform/mail/testing/MailPeer.h"

#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QLineEdit>
#include <QPushButton>

// Mail jobs run by the real run window against the capturing SMTP server (and the POP3 server).
class MailRunFixture : public JobFixture {
public:
    void SetUp() override {
        JobFixture::SetUp();
        sendingwindows::setRunner({});
        base = db::Connection(basCommon::MakeConnectString(dir.filePath(u"base.mdb"_s)));
        // Every test needs the SMTP peer, so a failed start stops here and prints the peer's
        // reason.
        ASSERT_TRUE(smtp.isRunning()) << smtp.startError().toStdString();
        account(u""_s, 0, u""_s);
    }
    // Account 7: the test SMTP server, and a POP host when given.
    void account(const QString& popHost, int popPort, const QString& user) {
        // Clearing the table first keeps account 7 the only row, so popJob can rewrite it after
        // SetUp.
        base.execute(u"DELETE FROM ACCOUNT"_s);
        base.execute(
            u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, SENDER, MAIL_ADDRESS, SMTP_HOST, SMTP_PORT, "
            u"POP_HOST, POP_PORT, USERID, TEXT_SIG) VALUES (7, 0, 'A', '本社', 'ルマロ', 'sales@example.jp', "
            u"'127.0.0.1', ?, ?, ?, ?, '-- sig')"_s,
            {QString::number(smtp.port()), popHost, popPort ? QString::number(popPort) : QString(), user});
    }
    void content(const QVariant& text, const QVariant& html, int attach = 0) {
        // Content 5 is likewise made the only content row.
        c.execute(u"DELETE FROM CONTENT"_s);
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, ATTACH_NO, CREATE_DATE) "
                  u"VALUES (5, ?, ?, ?, '2026/12/14')"_s,
                  {text, html, attach});
    }
    void letRunEnd(std::function<void(frmExecutingMail*)> beforeRun = {}) { letMailRunEnd(dialogs, std::move(beforeRun)); }
    int runJob(std::function<void(frmExecutingMail*)> beforeRun = {}) {
        letPreparationRun();
        letRunEnd(std::move(beforeRun));
        // Preparation and run-end handlers are queued before exec; 5 and 7 match the content and
        // account numbers written above.
        EXPECT_TRUE(Mail().exec(5, 7, 0, u"ご案内"_s, u"0"_s, 0, u"MAIL1"_s));
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    int errCount(int job) { return c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(); }
    // Yields "STATUS/DETAIL", for example "0/0" when sent, or "9/" when DETAIL_CODE is null.
    QString status(int job, int address) {
        return c.scalar(u"SELECT STATUS || '/' || COALESCE(DETAIL_CODE, '') FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s,
                        {job, address})
            .toString();
    }
    // Envelope recipients of every message received, in order.
    QStringList received() {
        QStringList out;
        // Only "message" events count, and each of their recipients is appended, so a message to
        // two recipients adds two entries.
        for (const QJsonObject& e : smtp.events())
            if (e[u"event"_s].toString() == u"message"_s)
                for (const QJsonValue& r : e[u"recipients"_s].toArray()) out << r.toString();
        return out;
    }
    // The raw bytes are read as Latin-1, one character per byte.
    QString messageWith(const QString& recipient) { return QString::fromLatin1(receivedMessage(smtp, recipient)); }

    // The POP3 server (user taro, password pw) on account 7, which stores the user only; one address.
    void popJob() {
        // ASSERT returns only from popJob, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(pop.isRunning()) << pop.startError().toStdString();
        account(u"127.0.0.1"_s, pop.port(), u"taro"_s);
        content(u"x"_s, QVariant());
        addAddress(1, u"a"_s, u"b"_s, u"a@example.jp"_s, false);
    }

    db::Connection base;
    // The peer's password is not stored in the account, which is why the run has to ask for it.
    mail::testing::MailPeer pop{mail::testing::MailPeer::Kind::Pop3, {u"--user"_s, u"taro"_s, u"--password"_s, u"pw"_s}};
    mail::testing::MailPeer smtp{mail::testing::MailPeer::Kind::Smtp, {u"--limit"_s, u"1000000"_s}};
};

