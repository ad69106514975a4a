#pragma once

#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/FaxRun.h"
#include "lm_dispatch/JsonLinesFile.h"
#include "lm_dispatch/frmExecutingFax.h"
#include "lm_dispatch/tests/JobFixture.h"
#include "platform/fax/FaxSettings.h"
#include "platform/fax/testing/FakeFax.h"
#include "platform/print/testing/PdfReadBack.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

// Fax jobs on a real book, run by the real window (or by FaxRun itself) over the scripted fax program.
class FaxRunFixture : public JobFixture {
public:
    void SetUp() override {
        JobFixture::SetUp();
        sendingwindows::setRunner({});
        base = db::Connection(basCommon::MakeConnectString(dir.filePath(u"base.mdb"_s)));
        base.execute(u"DELETE FROM ACCOUNT"_s);
        base.execute(u"INSERT INTO ACCOUNT (ACCOUNT_NO, P_ACCOUNT_NO, KIND, NAME, SENDER, OFFICE_NAME, AREA_NUMBER, "
                     u"TEL_NUMBER, MAIL_ADDRESS) VALUES (7, 0, 'A', '本社', 'ルマロ', 'ルマロ商事', '03', '12345678', "
                     u"'sales@example.jp')"_s);
        fax::setProgramFactory([this] { return fax::testing::borrow(program); });
        // The program folder is the test program's: no test's requests are another's.
        QFile::remove(faxlines::Path());
    }
    void TearDown() override {
        fax::setProgramFactory({});
        JobFixture::TearDown();
    }
    void content(const QVariant& text, const QVariant& html, const QVariant& doc = {}) {
        c.execute(u"DELETE FROM CONTENT"_s);
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, HTML_CONTENT, DOC_FILENAME, CREATE_DATE) "
                  u"VALUES (5, ?, ?, ?, '2026/12/14')"_s,
                  {text, html, doc});
    }
    // The next fax window runs to its end (or until `during` has done what it does).
    void letFaxRunEnd(std::function<void(frmExecutingFax*)> during = {}) {
        dialogs.onModal([during](QDialog* d) {
            auto* w = qobject_cast<frmExecutingFax*>(d);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), u"ＦＡＸ送信実行中..."_s);
            if (during) during(w);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
        });
    }
    int faxJob(const QString& useContent = u"0"_s, std::function<void(frmExecutingFax*)> during = {}) {
        letPreparationRun();
        letFaxRunEnd(std::move(during));
        EXPECT_TRUE(Fax().exec(5, 7, 0, u"ご案内"_s, useContent, 0, u"FAX1"_s));
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    // A job prepared without running it.
    int preparedJob(const QString& useContent = u"0"_s) {
        sendingwindows::setRunner([](const QString&, int) {});
        letPreparationRun();
        EXPECT_TRUE(Fax().exec(5, 7, 0, u"ご案内"_s, useContent, 0, u"FAX1"_s));
        sendingwindows::setRunner({});
        return c.scalar(u"SELECT MAX(SENDBOX_NO) FROM SENDBOX"_s).toInt();
    }
    // The row's request requestNo went to line, as a run writes it down.
    void recordLine(int job, int addressNo, int requestNo, const QString& line) {
        const QString fax =
            c.scalar(u"SELECT TO_ADDRESS FROM SENDLOG WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?"_s, {job, addressNo}).toString();
        ASSERT_TRUE(faxlines::Record(faxlines::JobOf(c, job), {addressNo, requestNo, fax}, line));
    }
    // The lines known for the job's rows awaiting an outcome, by address number.
    QHash<int, QString> awaitedLines(int job) {
        QList<faxlines::Request> awaited;
        for (db::Recordset rs = c.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '9' AND "
                                        u"FAX_REQUESTNO <> 0"_s,
                                        {job});
             !rs.eof(); rs.moveNext())
            awaited.append({rs.text(u"ADDRESS_NO"_s).toInt(), rs.text(u"FAX_REQUESTNO"_s).toInt(), rs.text(u"TO_ADDRESS"_s)});
        return faxlines::LinesOf(faxlines::JobOf(c, job), awaited);
    }
    // FaxRun itself on the fixture's connections; asked (a Yes/No question) gets answer.
    FaxRun::End runHeadless(int job, int timeoutMs = 5000, fax::FaxProgram* over = nullptr,
                            std::optional<bool> answer = std::nullopt) {
        return runOn(c, job, timeoutMs, over, answer);
    }
    // The same on another book's connection (a copy of the fixture's).
    FaxRun::End runOn(db::Connection& on, int job, int timeoutMs = 5000, fax::FaxProgram* over = nullptr,
                      std::optional<bool> answer = std::nullopt) {
        FaxRun::Callbacks cb;
        cb.message = [this](const QString& text) { told << text; };
        if (answer) cb.ask = [this, answer](const QString& text) {
            asked << text;
            return *answer;
        };
        cb.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
        FaxRun run(on, base, job, over ? *over : program, cb);
        run.load();
        run.setResultTimeout(timeoutMs);
        return run.run();
    }
    // ADDRESS_NO|STATUS|RETRYABLE|DETAIL_CODE|FAX_REQUESTNO of each log row.
    QStringList outcomes(int job) { return outcomesOf(c, job); }
    static QStringList outcomesOf(db::Connection& on, int job) {
        QStringList out;
        for (db::Recordset rs = on.query(u"SELECT * FROM SENDLOG WHERE SENDBOX_NO = ? ORDER BY ADDRESS_NO"_s, {job});
             !rs.eof(); rs.moveNext()) {
            QStringList parts;
            for (const QString& col : {u"ADDRESS_NO"_s, u"STATUS"_s, u"RETRYABLE"_s, u"DETAIL_CODE"_s, u"FAX_REQUESTNO"_s})
                parts << rs.text(col);
            out << parts.join(u'|');
        }
        return out;
    }
    // A copy of the book as its file and journal are now (what a kill, a move or a copy leaves); its
    // connection string.
    QString copyOfBook(const QString& name) {
        const QString file = dir.filePath(u"job.lmdb"_s);
        const QString copy = dir.filePath(name);
        for (const QString& suffix : {QString(), u"-wal"_s}) {
            QFile::remove(copy + suffix);
            if (QFile::exists(file + suffix)) {
                EXPECT_TRUE(QFile::copy(file + suffix, copy + suffix));
            }
        }
        EXPECT_TRUE(book.contains(file)) << book.toStdString();
        return QString(book).replace(file, copy);
    }
    // A line of the record for another book's job 7: its request to the address, settled then (or awaited).
    static QByteArray otherBooksEntry(int address, const QString& settled) {
        QJsonObject o{{u"book"_s, u"/home/office/住所録.lmdb"_s}, {u"made"_s, u"2026/11/01"_s},
                      {u"job"_s, u"2026/11/20 10:00:00"_s}, {u"sendbox"_s, 7}, {u"address"_s, address},
                      {u"request"_s, address}, {u"fax"_s, u"03-0000-0000"_s},
                      {u"hand_over"_s, u"00000000-0000-0000-0000-%1"_s.arg(address, 12, 10, QChar(u'0'))},
                      {u"line"_s, u"folder:/srv/fax"_s}};
        if (!settled.isEmpty()) {
            o.insert(u"outcome"_s, u"0"_s);
            o.insert(u"code"_s, u"0"_s);
            o.insert(u"settled"_s, settled);
        }
        return jsonlines::line(o);
    }
    int errCount(int job) { return c.scalar(u"SELECT ERR_COUNT FROM SENDBOX WHERE SENDBOX_NO = ?"_s, {job}).toInt(); }
    QStringList requests() const { return program.calls.filter(QRegularExpression(u"^request\\|"_s)); }

    db::Connection base;
    fax::testing::FakeFaxProgram program;
    QStringList told;
    QStringList asked;
};
