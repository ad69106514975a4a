#include "lm_dispatch/testing/ChildRun.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <functional>

#include <csignal>

using namespace Qt::StringLiterals;

namespace runtesting {

namespace {

// Starts program with args; false (error filled) when it did not start.
bool startChild(QProcess& child, const QString& program, const QStringList& args, QString* error) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LUMARO_TIMER_SCALE"_s, u"0"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    if (child.waitForStarted(10000)) return true;
    if (error) *error = child.errorString();
    return false;
}

bool killChild(QProcess& child) {
    child.kill();
    child.waitForFinished(10000);
    return false;
}

bool endOf(QProcess& child, QString* error) {
    child.waitForFinished(-1);
    if (error) *error = u"exit %1"_s.arg(child.exitCode());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

}  // namespace

bool runChild(const QString& program, const QStringList& args, std::optional<int> killAfterMs, QString* error) {
    QProcess child;
    if (!startChild(child, program, args, error)) return false;
    if (killAfterMs && !child.waitForFinished(*killAfterMs)) return killChild(child);
    return endOf(child, error);
}

namespace {

// Runs the child until `sent` of the job's rows are recorded sent, then does `atThatPoint` to it; false when
// it ended before.
bool runUntilSent(QProcess& child, const QString& program, const QStringList& args, const QString& book, int job,
                  int sent, QString* error, const std::function<bool(QProcess&)>& atThatPoint) {
    if (!startChild(child, program, args, error)) return false;
    // The run's looks go through the engine alone, as an outside reader: the book is the child's, and the
    // program's own layer keeps a second program off it. Each look is a short read, so the run's writes
    // never wait on it.
    sqlite3* c = nullptr;
    const QString file = db::ConnectionString::parse(book).dataSource();
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &c, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(c);
        killChild(child);
        if (error) *error = u"the book cannot be read"_s;
        return false;
    }
    sqlite3_busy_timeout(c, 5000);
    const auto reached = [&] {
        sqlite3_stmt* count = nullptr;
        bool done = false;  // the book busy for a moment: the next look tells
        if (sqlite3_prepare_v2(c, "SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '0'", -1, &count,
                               nullptr) == SQLITE_OK &&
            sqlite3_bind_int(count, 1, job) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
            done = sqlite3_column_int(count, 0) >= sent;
        sqlite3_finalize(count);
        return done;
    };
    bool met = false;
    while (!met && child.state() != QProcess::NotRunning && !child.waitForFinished(2)) met = reached();
    // Closed first: a reader left open would keep the child's end from removing the book's log.
    sqlite3_close(c);
    return met ? atThatPoint(child) : endOf(child, error);
}

}  // namespace

bool runChildUntilSent(const QString& program, const QStringList& args, const QString& book, int job, int sent,
                       QString* error) {
    QProcess child;
    return runUntilSent(child, program, args, book, job, sent, error, killChild);
}

bool signalChildWhenSent(const QString& program, const QStringList& args, const QString& book, int job, int sent,
                         int signal, QString* error) {
    QProcess child;
    bool signalled = false;
    const bool ended = runUntilSent(child, program, args, book, job, sent, error, [&](QProcess& running) {
        signalled = true;
        ::kill(static_cast<pid_t>(running.processId()), signal);
        if (!running.waitForFinished(60000)) return killChild(running);
        if (error) *error = u"exit %1"_s.arg(running.exitCode());
        return running.exitStatus() == QProcess::NormalExit && running.exitCode() == 128 + signal;
    });
    if (!signalled && error) *error = u"the run ended before the signal: "_s + *error;
    return signalled && ended;
}

QMap<int, QString> logStatuses(const QString& book, int job) {
    db::Connection c(book);
    QMap<int, QString> out;
    for (db::Recordset rs = c.query(u"SELECT ADDRESS_NO, STATUS FROM SENDLOG WHERE SENDBOX_NO = ?"_s, {job});
         !rs.eof(); rs.moveNext())
        out.insert(rs.value(0).toInt(), rs.text(u"STATUS"_s));
    return out;
}

}  // namespace runtesting
