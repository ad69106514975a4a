#include "lm_dispatch/testing/ChildRun.h"

#include "platform/db/Connection.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace runtesting {

bool runChild(const QString& program, const QStringList& args, std::optional<int> killAfterMs, QString* error) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"LUMARO_TIMER_SCALE"_s, u"0"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    if (!child.waitForStarted(10000)) {
        if (error) *error = child.errorString();
        return false;
    }
    if (killAfterMs && !child.waitForFinished(*killAfterMs)) {
        child.kill();
        child.waitForFinished(10000);
        return false;
    }
    child.waitForFinished(-1);
    if (error) *error = u"exit %1"_s.arg(child.exitCode());
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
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
