// Two processes adding to one book, as two users of one shared book do: every address gets a number
// of its own.
#include "addressbook/AddressStore.h"
#include "addressbook/basCommon.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kAddTo = "LUMARO_TEST_ADD_TO_BOOK";
constexpr int kAddsPerProcess = 300;

// Run with LUMARO_TEST_ADD_TO_BOOK=<path>, this test program adds addresses the way the entry window
// does, on one open connection, once its input says "go"; it prints each number, or "fail" and why.
class AdderMode : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(kAddTo)) return;
        std::puts("ready");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) std::_Exit(1);
        try {
            db::Connection book(db::makeConnectionString(qEnvironmentVariable(kAddTo), QString()));
            for (int i = 0; i < kAddsPerProcess; ++i) {
                const int number = basCommon::NextSeqNo(book, u"ADDRESS"_s);
                addressstore::add(book, number, {});
                std::printf("%d\n", number);
            }
        } catch (const std::exception& e) {
            std::printf("fail %s\n", e.what());
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
};
[[maybe_unused]] ::testing::Environment* const kAdderMode = ::testing::AddGlobalTestEnvironment(new AdderMode);

TEST(NextSeqNo, TwoProcessesAddingToOneBookNeverShareANumber) {
    QTemporaryDir dir;
    testing_books::makeBook(dir, u"shared.lmdb"_s);
    const QString path = dir.filePath(u"shared.lmdb"_s);
    std::unique_ptr<QProcess> adders[2];
    for (auto& p : adders) {
        p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAddTo), path);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), QStringList());
        ASSERT_TRUE(p->waitForStarted(30000));
    }
    // Both start together, so that their adds interleave.
    for (auto& p : adders) {
        for (QByteArray line; line != "ready";) {  // the test program's banner comes first
            while (!p->canReadLine()) ASSERT_TRUE(p->waitForReadyRead(30000));
            line = p->readLine().trimmed();
        }
    }
    for (auto& p : adders) p->write("go\n");
    QList<int> numbers;
    for (auto& p : adders) {
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(120000));
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            ASSERT_FALSE(line.startsWith("fail")) << line.toStdString();
            numbers << line.toInt();
        }
    }
    const int total = 2 * kAddsPerProcess;
    EXPECT_EQ(numbers.size(), total);
    EXPECT_EQ(QSet<int>(numbers.begin(), numbers.end()).size(), total);
    db::Connection c(db::makeConnectionString(path, QString()));
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM ADDRESS_INFO"_s).toInt(), total);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(DISTINCT ADDRESS_NO) FROM ADDRESS"_s).toInt(), total);
    EXPECT_EQ(c.scalar(u"SELECT ADDRESS FROM SEQNO"_s).toInt(), total);
}

}  // namespace
