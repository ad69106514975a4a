/*
 * Builds a mail job in a temporary book and base database, runs it in lm_mailrun_child through the
 * ChildRun helpers, and counts what a MailPeer received. Runs read book_, base_ and job_, so the
 * constructor must finish first. crashTrials makes one MailRunJob per round and turns the peer's
 * envelope recipients into deliveries per row, matched through addressOf.
 */
#include "lm_dispatch/testing/MailRunJob.h"

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/testing/ChildRun.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/mail/testing/MailPeer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

using namespace Qt::StringLiterals;

// The base database and its one account come first, with the SMTP port as a parameter; the book
// then gets the content, the job and its rows.
MailRunJob::MailRunJob(int addresses, int port, int textBytes, int firstNo) {
    book_ = testing_books::makeBook(dir_, u"run.lmdb"_s,
                                    {testing_books::textField(u"NAME1"_s, u"姓"_s, 60),
                                     testing_books::textField(u"MAIL1"_s, u"メール1"_s, 100)});
    const QString basePath = dir_.filePath(u"base.mdb"_s);
    programfiles::createBaseDatabase(basePath);
    base_ = basCommon::MakeConnectString(basePath);
    db::Connection base(base_);
    base.execute(u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, SENDER, MAIL_ADDRESS, SMTP_HOST, "
                 u"SMTP_PORT) VALUES (1, 0, 'A', '本社', 'ルマロ', 'sales@example.jp', '127.0.0.1', ?)"_s,
                 {QString::number(port)});

    db::Connection c(book_);
    // The text grows by whole lines until its length reaches textBytes: for 200, the 12-character
    // first line plus four 53-character lines gives 224.
    QString text = u"{{メール1}} 様\r\n"_s;
    while (text.size() < textBytes) text += u"This line is the same for every address of the job.\r\n"_s;
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, CREATE_DATE) VALUES (1, ?, '2026/12/14')"_s, {text});
    // The job and all its log rows go in one transaction, committed at the end.
    db::Transaction t(c);
    job_ = basSqlSendbox::InsertSendbox(c, u"M"_s, u"ご案内"_s, QDateTime::currentDateTime(), addresses, 0, 1,
                                        u"0"_s, 1);
    const QDateTime now = QDateTime::currentDateTime();
    // Numbers run from firstNo to firstNo + addresses - 1. Each row starts with status "9", which
    // crashTrials counts as not sent because only "0" is. Each row carries the address addressOf
    // gives.
    for (int no = firstNo; no < firstNo + addresses; ++no) {
        c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, MAIL1) VALUES (?, ?, ?)"_s, {no, u"宛先"_s, addressOf(no)});
        c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, '2026/12/14')"_s, {no});
        basSqlSendlog::InsertSendlog(c, job_, no, now, u"宛先 "_s, addressOf(no), u"9"_s, u"0"_s, QString(), 0);
    }
    t.commit();
}

bool MailRunJob::runChild(std::optional<int> killAfterMs, QString* error) {
    // The three arguments are the ones lm_mailrun_child expects: book, base, job number.
    return runtesting::runChild(QStringLiteral(LM_MAILRUN_CHILD), {book_, base_, QString::number(job_)}, killAfterMs, error);
}

bool MailRunJob::runChildUntilSent(int sent, QString* error) {
    return runtesting::runChildUntilSent(QStringLiteral(LM_MAILRUN_CHILD), {book_, base_, QString::number(job_)}, book_,
                                         job_, sent, error);
}

bool MailRunJob::signalChildWhenSent(int sent, int signal, QString* error) {
    return runtesting::signalChildWhenSent(QStringLiteral(LM_MAILRUN_CHILD), {book_, base_, QString::number(job_)},
                                           book_, job_, sent, signal, error);
}

QMap<int, QString> MailRunJob::statuses() const { return runtesting::logStatuses(book_, job_); }

QMap<QString, int> receivedCounts(const mail::testing::MailPeer& smtp) {
    // Every recipient of each "message" event is counted, so an address sent twice counts 2.
    QMap<QString, int> out;
    for (const QJsonObject& e : smtp.events())
        if (e[u"event"_s].toString() == u"message"_s)
            for (const QJsonValue& r : e[u"recipients"_s].toArray()) ++out[r.toString()];
    return out;
}

QByteArray receivedMessage(const mail::testing::MailPeer& smtp, const QString& recipient) {
    // k counts message events only, from 1, and is the index smtp.message takes.
    int k = 0;
    for (const QJsonObject& e : smtp.events())
        if (e[u"event"_s].toString() == u"message"_s) {
            ++k;
            if (e[u"recipients"_s].toArray().contains(recipient)) return smtp.message(k);
        }
    return {};
}

CrashReport crashTrials(mail::testing::MailPeer& smtp, int addresses, int kills, unsigned seed) {
    // Each round numbers its addresses after the earlier rounds': 1 + round * addresses. With 50
    // addresses, round 2 uses 101 to 150, so rounds' counts never mix.
    return runtesting::crashTrials(
        kills, seed,
        {u"after kill %1: row %2 is \"0\" but nothing arrived"_s,
         u"after kill %1: %2 messages arrived for rows not \"0\""_s, u"%1 never arrived"_s},
        [&](int round) { return std::make_unique<MailRunJob>(addresses, smtp.port(), 200, 1 + round * addresses); },
        [&](const MailRunJob&, std::optional<int>, QStringList&) {
            // The counts are copied once, at the call, without waiting; job and afterKill go
            // unused.
            return [received = receivedCounts(smtp)](int row) { return received.value(MailRunJob::addressOf(row)); };
        });
}
