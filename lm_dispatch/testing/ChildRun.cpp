#include "lm_dispatch/testing/ChildRun.h"

#include "platform/db/Connection.h"

#include <QProcess>
#include <QProcessEnvironment>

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

bool runChildUntilSent(const QString& program, const QStringList& args, const QString& book, int job, int sent,
                       QString* error) {
    QProcess child;
    if (!startChild(child, program, args, error)) return false;
    // One connection for the run's looks; each look is a short read, so the run's writes never wait on it.
    db::Connection c(book);
    const auto reached = [&] {
        try {
            return c.scalar(u"SELECT COUNT(*) FROM SENDLOG WHERE SENDBOX_NO = ? AND STATUS = '0'"_s, {job}).toInt() >= sent;
        } catch (const std::exception&) {
            return false;  // the book busy for a moment: the next look tells
        }
    };
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(2))
        if (reached()) return killChild(child);
    return endOf(child, error);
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
