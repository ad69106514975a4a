/*
 * Fixture for tests that build and send one mail at a time. SetUp requires the capturing SMTP peer
 * to be running, makes a book and a base database, sets a user ID and return URL in the base's
 * settings row, and connects an SmtpSession to the peer. send runs BuildOneMail then
 * TransmitOneMail. If either throws, send records the failure's number and shows its text in a
 * message box captured by boxes. parsed(k) hands the peer's k-th captured message to parsedMail,
 * so messages are numbered from 1 in send order within a test.
 */
#pragma once

#include "addressbook/ProgramFiles.h"
#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_dispatch/SendOneMail.h"
#include "lm_dispatch/tests/ParsedMail.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/mail/SmtpSession.h"
#include "platform/mail/testing/MailPeer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

// A real book and base.mdb, the capturing SMTP server with a session connected to it, message boxes
// scripted; each message captured is parsed back by Python's email package (parse_mail.py).
class MailFixture : public ::testing::Test {
public:
    void SetUp() override {
        // If the server did not start, the test stops here with its start error instead of failing
        // later on the connection.
        ASSERT_TRUE(peer.isRunning()) << peer.startError().toStdString();
        addr = db::Connection(testing_books::makeBook(dir, u"book.lmdb"_s));
        const QString basePath = dir.filePath(u"base.mdb"_s);
        programfiles::createBaseDatabase(basePath);
        base = db::Connection(basCommon::MakeConnectString(basePath));
        base.execute(u"UPDATE SETENV SET USERID = ?, RETURN_URL = ? WHERE ENV_CODE = '00000000'"_s,
                     {u"lumaro01"_s, u"https://example.jp/thanks?a=1&b=2"_s});
        // Bounds how long the session waits for a reply, so a silent server fails the test instead
        // of hanging it.
        smtp.setReplyTimeout(5000);
        smtp.connect(u"127.0.0.1"_s, peer.port());
    }
    void TearDown() override { smtp.close(); }

    // One row's message built and handed to the server; a failure leaves its number and shows its text.
    bool send(const mailmessage::OneMail& m) {
        basSenderTools::MailLinks links{addr, base, smtp};
        // Reset before every send, so a success leaves "0" rather than the previous failure's
        // number.
        lastDetailCode = u"0"_s;
        try {
            basSenderTools::TransmitOneMail(links, basSenderTools::BuildOneMail(links, m));
            return true;
        } catch (const std::exception&) {
            // The failure is read inside the handler. Its number goes to lastDetailCode, and its
            // text is shown through msgBox, where boxes records it for the tests to check.
            const basSenderTools::Failure failure = basSenderTools::CurrentFailure();
            lastDetailCode = QString::number(failure.number);
            forms::msgBox(nullptr, failure.text);
            return false;
        }
    }

    // The values of one log row, as the mail run gives them.
    static mailmessage::OneMail row() {
        mailmessage::OneMail m;
        // Fixed values for one row. The subject mixes full-width brackets with half-width katakana
        // ﾙﾏﾛ, which expectEnvelope expects back as full-width ルマロ. toName ends in a space, and
        // the header is expected to read "山田 太郎 様".
        m.stamp = u"20261214133055"_s;
        m.senderName = u"ルマロ 営業部"_s;
        m.senderAddress = u"sales@example.jp"_s;
        m.subject = u"【ご案内】ﾙﾏﾛ新製品発表会のお知らせ（第２回）"_s;
        m.toName = u"山田 太郎 "_s;
        m.toAddress = u"taro@example.jp"_s;
        return m;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString png(const QString& name, const QColor& color) {
        // A 4×3 image of one colour saved as PNG. EXPECT rather than ASSERT keeps the helper
        // usable where a value must be returned.
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    static QByteArray fileBytes(const QString& path) {
        QFile f(path);
        // An unreadable or missing file gives an empty array rather than an error.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void addAttachment(int group, int seq, const QString& path) {
        // Files sharing a group number are one attachment set, and seq orders them within it.
        addr.execute(u"INSERT INTO ATTACH (ATTACH_NO, SEQNO, FILENAME) VALUES (?, ?, ?)"_s, {group, seq, path});
    }

    // The k-th captured message as Python's email package reads it.
    QJsonObject parsed(int k) { return parsedMail(peer.message(k), dir.filePath(u"msg-%1.eml"_s.arg(k))); }
    static QJsonObject leaf(const QJsonObject& msg, int i) { return msg[u"leaves"_s].toArray().at(i).toObject(); }
    static QByteArray leafBytes(const QJsonObject& l) {
        return QByteArray::fromBase64(l[u"bytes"_s].toString().toLatin1());
    }
    // Turns CR LF into LF so expected texts can be written with plain \n.
    static QString lf(QString s) { return s.replace(u"\r\n"_s, u"\n"_s); }

    // The headers every message carries, decoded to the exact Japanese texts.
    void expectEnvelope(const QJsonObject& msg) {
        EXPECT_EQ(msg[u"subject"_s].toString(), u"【ご案内】ルマロ新製品発表会のお知らせ（第２回）"_s);
        EXPECT_EQ(msg[u"from"_s].toString(), u"ルマロ 営業部 <sales@example.jp>"_s);
        EXPECT_EQ(msg[u"to_names"_s].toArray().at(0).toString(), u"山田 太郎 様"_s);
        EXPECT_EQ(msg[u"to_addresses"_s].toArray().at(0).toString(), u"taro@example.jp"_s);
        EXPECT_EQ(msg[u"mime_version"_s].toString(), u"1.0"_s);
        EXPECT_FALSE(msg[u"date"_s].toString().isEmpty());
        // The message ID must end with the sender address's domain.
        EXPECT_TRUE(msg[u"message_id"_s].toString().endsWith(u"@example.jp>"_s));
        // Python's parser must report no defects, and any it finds are printed as JSON.
        EXPECT_TRUE(msg[u"defects"_s].toArray().isEmpty()) << QJsonDocument(msg[u"defects"_s].toArray()).toJson().toStdString();
    }

    QTemporaryDir dir;
    mail::testing::MailPeer peer{mail::testing::MailPeer::Kind::Smtp};
    db::Connection addr;
    db::Connection base;
    mail::SmtpSession smtp;
    forms::ScriptedMessages boxes;
    QString lastDetailCode;
};
