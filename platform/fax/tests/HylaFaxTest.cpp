#include "platform/fax/HylaFaxProgram.h"
#include "platform/fax/testing/PrivateHylafax.h"

#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A one-page PDF as the server's converter takes it.
QString writeDocument(const QTemporaryDir& dir) {
    const QString path = dir.filePath(u"doc.pdf"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (Lumaro) Tj ET";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (const qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    f.write(pdf);
    return path;
}

fax::Recipient to(const QString& number, const QString& name, const QString& office = {}, const QString& tag = {}) {
    fax::Recipient r;
    r.faxNumber = number;
    r.name = name;
    r.honorific = u"様"_s;
    r.office = office;
    r.tag = tag;
    return r;
}

// A private server without a modem and a document to fax.
class HylaFaxServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString missing = fax::testing::PrivateHylafax::missingPart(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        server = std::make_unique<fax::testing::PrivateHylafax>(false);
        ASSERT_TRUE(server->isRunning()) << server->startError().toStdString();
        pdf = writeDocument(dir);
    }
    std::unique_ptr<fax::testing::PrivateHylafax> server;
    QTemporaryDir dir;
    QString pdf;
};

}  // namespace

TEST(HylaFax, AnUnreachableServerCannotBeOpened) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    fax::HylaFaxProgram program({u"127.0.0.1"_s, port, u"lumaro"_s});
    try {
        program.open();
        FAIL() << "opened";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
    }
}

// A line break in the user or password would send commands of their own: refused before any connection
// (the port has no server, so getting further would fail otherwise).
TEST(HylaFax, ControlCharactersInTheLoginAreRefusedBeforeConnecting) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const std::pair<QString, QString> logins[] = {{u"lumaro\r\nJKILL"_s, {}},
                                                  {u"lumaro"_s, u"pw\nQUIT"_s},
                                                  {u"lu\tmaro"_s, u"pw"_s},
                                                  {u"lumaro"_s, QString(u"pw\0x"_s)}};
    for (const auto& [user, password] : logins) {
        fax::HylaFaxClient client;
        try {
            client.connectTo(u"127.0.0.1"_s, port, user, password);
            ADD_FAILURE() << "connected";
        } catch (const fax::Error& e) {
            EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
            EXPECT_EQ(e.reason(), u"FAXサーバーのユーザー名とパスワードには改行などの制御文字を使えません"_s);
        }
    }
}

// The tests' hfaxd asks one user for a password: the program logs in with it on both its connections and
// works as with any other user; without it, or with a wrong one, it cannot open, and the reason never
// holds the password. Users the server does not ask are let in as before.
TEST_F(HylaFaxServer, AServerAskingForAPasswordIsLoggedInWithIt) {
    const QString user = fax::testing::PrivateHylafax::passwordUser();
    const QString password = fax::testing::PrivateHylafax::password();

    fax::HylaFaxSettings settings{u"127.0.0.1"_s, server->port(), user};
    int asked = 0;
    settings.password = [&] {
        ++asked;
        return password;
    };
    {
        fax::HylaFaxProgram program(settings);
        program.open();
        const int job = program.request(to(u"03-0000-0001"_s, u"山田"_s));
        EXPECT_GT(job, 0);
        program.withdraw(job);
        program.close();
    }
    EXPECT_EQ(asked, 1);

    const std::pair<QString, QString> refused[] = {
        {QString(), u"FAXサーバーがパスワードを求めています（FAXの設定でパスワードを入れてください）"_s},
        {password + u'x', u"FAXサーバーにログインできません（ユーザー名かパスワードが違います）"_s}};
    for (const auto& [given, reason] : refused) {
        settings.password = [given] { return given; };
        fax::HylaFaxProgram program(settings);
        try {
            program.open();
            ADD_FAILURE() << "opened";
        } catch (const fax::Error& e) {
            EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
            EXPECT_EQ(e.reason(), reason);
        }
    }

    fax::HylaFaxClient other;
    other.connectTo(u"127.0.0.1"_s, server->port(), u"lumaro"_s, u"not asked"_s);
    EXPECT_TRUE(other.isConnected());
}

// Without a modem a job waits in the queue: called off by another client it is aborted (1), left alone it
// runs out of time (25, a minute after submission). The job ids are the request numbers, and the recipient
// goes in as job parameters.
TEST_F(HylaFaxServer, SubmittedJobsCarryTheRecipientAndEndAbortedOrOutOfTime) {

    fax::HylaFaxSettings settings{u"127.0.0.1"_s, server->port(), u"lumaro"_s};
    settings.killTimeMinutes = 1;
    settings.pollIntervalMs = 200;
    fax::HylaFaxProgram program(settings);
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    fax::Sender sender;
    sender.office = u"ルマロ商事"_s;
    sender.phone = u"0312345678"_s;
    program.setSender(sender);

    const int first = program.request(to(u"03-0000-0001"_s, u"山田 \"太郎\\ "_s, u"東京\r\n商事"_s, u"LM0123abcd"_s));
    program.deliver(first, pdf);
    const int second = program.request(to(u"0300000002"_s, u"鈴木 花子 "_s));
    program.deliver(second, pdf);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(server->jobParameter(first, u"DIALSTRING"_s), u"03-0000-0001"_s);
    EXPECT_EQ(server->jobParameter(first, u"TOUSER"_s), u"山田 \"太郎\\ 様"_s);
    EXPECT_EQ(server->jobParameter(first, u"TOCOMPANY"_s), u"東京商事"_s);
    // A job starts from the last one's parameters: each is set again, empty ones too.
    EXPECT_EQ(server->jobParameter(second, u"TOCOMPANY"_s), QString());
    EXPECT_EQ(server->jobParameter(second, u"FROMCOMPANY"_s), u"ルマロ商事"_s);
    EXPECT_EQ(server->jobParameter(second, u"MAXDIALS"_s), u"1"_s);
    EXPECT_EQ(server->jobParameter(first, u"JOBINFO"_s), u"LM0123abcd"_s);
    EXPECT_EQ(server->jobParameter(second, u"JOBINFO"_s), QString());
    // The queue shows each job's own number, not the session's first.
    EXPECT_EQ(server->jobParameter(first, u"EXTERNAL"_s), u"03-0000-0001"_s);
    EXPECT_EQ(server->jobParameter(second, u"EXTERNAL"_s), u"0300000002"_s);

    ASSERT_TRUE(server->killJob(first));
    ASSERT_TRUE(results.wait(10000));
    EXPECT_EQ(results.at(0).at(0).toString(), u"%1,ERROR,1"_s.arg(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 90000));
    EXPECT_EQ(results.at(1).at(0).toString(), u"%1,ERROR,25"_s.arg(second));
    EXPECT_TRUE(program.outstanding().empty());
}

TEST_F(HylaFaxServer, ClosingCallsOffTheJobsWithoutAnOutcome) {
    fax::HylaFaxProgram program({u"127.0.0.1"_s, server->port(), u"lumaro"_s});
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    const int job = program.request(to(u"0300000009"_s, u"x"_s));
    program.deliver(job, pdf);
    // A request whose document never came is not submitted at all.
    const int withdrawn = program.request(to(u"0300000008"_s, u"y"_s));
    program.withdraw(withdrawn);
    program.close();
    // The scheduler takes the kill in its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->jobParameter(job, u"STATE"_s) == u"FAILED"_s; }, 10000));
    EXPECT_TRUE(server->jobParameter(job, u"STATUS"_s).startsWith(u"Job aborted by request"_s));
    EXPECT_THROW(server->jobParameter(withdrawn, u"STATE"_s), fax::Error);
    QTest::qWait(100);
    EXPECT_EQ(results.size(), 0);
}

// A later program asks after the jobs of one that ended without their outcome: a queued job is still the
// server's, a finished one has its outcome, a job the server never had is unknown. A job under the number
// that does not carry the request's tag (another book's on a server set up afresh, one without a tag) or
// dials another number is not the request's: its state says nothing of it.
TEST_F(HylaFaxServer, AJobOfAnEarlierSessionIsAskedAfterByItsNumberAndTag) {
    const fax::HylaFaxSettings settings{u"127.0.0.1"_s, server->port(), u"lumaro"_s};
    // The earlier program stays open, as a killed run's jobs stay: they are not called off.
    fax::HylaFaxProgram earlier(settings);
    earlier.open();
    const int queued = earlier.request(to(u"03-0000-0001"_s, u"x"_s, {}, u"LMqueued"_s));
    earlier.deliver(queued, pdf);
    const int aborted = earlier.request(to(u"03-0000-0002"_s, u"y"_s, {}, u"LMaborted"_s));
    earlier.deliver(aborted, pdf);
    const int untagged = earlier.request(to(u"03-0000-0004"_s, u"w"_s));
    earlier.deliver(untagged, pdf);
    // A job never submitted goes with its session, as with a killed run's connection.
    int withdrawn = 0;
    {
        fax::HylaFaxProgram gone(settings);
        gone.open();
        withdrawn = gone.request(to(u"03-0000-0003"_s, u"z"_s, {}, u"LMwithdrawn"_s));
        gone.withdraw(withdrawn);
    }
    ASSERT_TRUE(server->killJob(aborted));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->jobParameter(aborted, u"STATE"_s) == u"FAILED"_s; }, 10000));
    using Kind = fax::RequestState::Kind;
    fax::HylaFaxProgram later(settings);
    later.open();
    const struct {
        int job;
        QString number, tag;
        Kind kind;
    } cases[] = {
        {queued, u"03-0000-0001"_s, u"LMqueued"_s, Kind::Held},
        {aborted, u"03-0000-0002"_s, u"LMaborted"_s, Kind::Finished},
        {withdrawn, u"03-0000-0003"_s, u"LMwithdrawn"_s, Kind::Unknown},
        {queued + 1000, u"03-0000-0001"_s, u"LMqueued"_s, Kind::Unknown},
        {queued, u"03-0000-0001"_s, u"LManother"_s, Kind::NotOurs},
        {queued, u"03-0000-0001"_s, QString(), Kind::NotOurs},
        {queued, u"03-0000-0009"_s, u"LMqueued"_s, Kind::NotOurs},
        {aborted, u"03-0000-0002"_s, u"LMqueued"_s, Kind::NotOurs},
        {untagged, u"03-0000-0004"_s, u"LMuntagged"_s, Kind::NotOurs},
    };
    for (const auto& c : cases) {
        const fax::RequestState state = later.lookUp(c.job, c.number, c.tag);
        EXPECT_EQ(state.kind, c.kind) << c.job << " " << c.number.toStdString() << " " << c.tag.toStdString();
        if (c.kind != Kind::Finished) continue;
        EXPECT_FALSE(state.normal);
        EXPECT_EQ(state.code, u"1"_s);
    }
    // What it asked after is not its own: closing leaves the queued job alone.
    later.close();
    QTest::qWait(300);
    EXPECT_NE(server->jobParameter(queued, u"STATE"_s), u"FAILED"_s);
}

// hfaxd notes when it wrote a new job by its clock, and reads the job back from its file whenever the file's
// stamp is later: with its clock a second behind the stamps (fine stamps on a new kernel), every parameter
// set on the job was lost again before the next command, and the server refused to submit it.
TEST(HylaFaxClock, AServerWhoseClockIsBehindItsFilesKeepsEachJobsParameters) {
    using fax::testing::PrivateHylafax;
    if (const QString missing = PrivateHylafax::missingPart(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    PrivateHylafax server(false, 200, PrivateHylafax::Clock::BehindFiles);
    ASSERT_TRUE(server.isRunning()) << server.startError().toStdString();
    QTemporaryDir dir;
    const QString pdf = writeDocument(dir);

    fax::HylaFaxProgram program({u"127.0.0.1"_s, server.port(), u"lumaro"_s});
    program.open();
    const std::pair<QString, QString> recipients[] = {{u"03-0000-0001"_s, u"山田"_s}, {u"03-0000-0002"_s, u"鈴木"_s}};
    for (const auto& [number, name] : recipients) {
        const int job = program.request(to(number, name));
        ASSERT_NO_THROW(program.deliver(job, pdf)) << number.toStdString();
        EXPECT_EQ(server.jobParameter(job, u"DIALSTRING"_s), number);
        EXPECT_EQ(server.jobParameter(job, u"TOUSER"_s), name + u"様"_s);
        EXPECT_EQ(server.jobParameter(job, u"MAXDIALS"_s), u"1"_s);
    }
    program.close();
}
