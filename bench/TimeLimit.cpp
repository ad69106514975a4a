#include "bench/TimeLimit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace benchlimit {
namespace {

// The processes below `parent` (the sink, the run's child, the Python sender), read from /proc.
void descendants(pid_t parent, QList<pid_t>* out) {
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces, so read after its closing parenthesis.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[1].toInt() != parent) continue;
        out->append(pid);
        descendants(pid, out);
    }
}

// The newest first: a sender dies before the peer it talks to, so it does not report the peer gone.
void killDescendants() {
    QList<pid_t> pids;
    descendants(::getpid(), &pids);
    std::sort(pids.begin(), pids.end(), std::greater<>());
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);
}

}  // namespace

void start(const char* name, int defaultSeconds) {
    const int fromEnv = qEnvironmentVariableIntValue("LUMARO_BENCH_LIMIT");
    const int seconds = fromEnv > 0 ? fromEnv : defaultSeconds;
    std::thread([name, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fflush(stdout);
        std::fprintf(stderr, "%s: ran out of time after %d s (limit: LUMARO_BENCH_LIMIT=<seconds>)\n", name, seconds);
        killDescendants();
        ::_exit(kOutOfTime);
    }).detach();
}

}  // namespace benchlimit
