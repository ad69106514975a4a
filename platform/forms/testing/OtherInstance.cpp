/*
 * Starts a second copy of the running test executable with a lock path in its environment. A
 * global test environment registered here makes that copy try the lock, print its result and exit
 * before any test runs. The parent reads that line with answer() and ends the copy by closing its
 * input, or with kill().
 */
#include "platform/forms/testing/OtherInstance.h"

#include "platform/files/testing/TiedChild.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kHoldLock = "LUMARO_TEST_HOLD_LOCK";

// Run with LUMARO_TEST_HOLD_LOCK=<path>, this test program is the other instance instead: it takes
// the lock, says "locked" (or "busy"), and holds it until its input closes.
class LockHolderMode : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(kHoldLock)) return;
        QLockFile lock(qEnvironmentVariable(kHoldLock));
        // With a stale time of 0, a held lock file is never treated as stale, so a live holder
        // always reads as busy.
        lock.setStaleLockTime(0);
        const bool locked = lock.tryLock(0);
        std::puts(locked ? "locked" : "busy");
        std::fflush(stdout);
        // Holds the lock until the parent closes its write channel and stdin reaches EOF.
        while (locked && std::fgetc(stdin) != EOF) {
        }
        if (locked) lock.unlock();
        // _Exit skips the tests and all static destructors, so the copy does nothing beyond
        // holding the lock.
        std::_Exit(0);
    }
};
// Registered during static initialisation, so its SetUp runs in RUN_ALL_TESTS before any test.
[[maybe_unused]] ::testing::Environment* const kLockHolderMode =
    ::testing::AddGlobalTestEnvironment(new LockHolderMode);

}  // namespace

OtherInstance::OtherInstance(const QString& lockPath) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldLock), lockPath);
    process_.setProcessEnvironment(env);
    files::testing::endWithParent(process_);
    process_.start(QCoreApplication::applicationFilePath(), QStringList());
}

OtherInstance::~OtherInstance() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    // Closing stdin lets the copy unlock and exit; it is killed if it has not finished after 30 s.
    if (!process_.waitForFinished(30000)) kill();
}

QString OtherInstance::answer() {
    // Lines other than the two answers are skipped; an empty string comes back when no data
    // arrives for 30 s or the process ends.
    while (process_.canReadLine() || process_.waitForReadyRead(30000)) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line == u"locked"_s || line == u"busy"_s) return line;
        }
    }
    return QString();
}

void OtherInstance::kill() {
    process_.kill();
    process_.waitForFinished(30000);
}
