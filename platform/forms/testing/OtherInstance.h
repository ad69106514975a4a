#pragma once

#include <QProcess>
#include <QString>

// Another process of the running test program that takes the instance lock at a path and holds it:
// the "other instance" of the tests of the single-instance rule. Linking this file makes the test
// program, when started with LUMARO_TEST_HOLD_LOCK=<path>, play that part instead of running tests.
class OtherInstance {
public:
    explicit OtherInstance(const QString& lockPath);
    ~OtherInstance();
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;

    // "locked" or "busy" once the process has tried the lock; "" if it never says.
    QString answer();
    void kill();

private:
    QProcess process_;
};
