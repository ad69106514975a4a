/*
 * Times a command run as a child process and reads its peak memory from wait4. It does this either
 * directly or through a fresh copy of this program started with --measure, which writes "seconds
 * peak ok" to a file that the parent then parses. Rounds and keepBest keep the fastest ok timing,
 * and a failed run never replaces one.
 */
#include "bench/ChildRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace childrun {

Timed measure(const QStringList& argv, const QString& stdoutPath) {
    std::vector<QByteArray> args;
    for (const QString& a : argv) args.push_back(a.toLocal8Bit());
    std::vector<char*> raw;
    // The QByteArrays in args own the bytes the raw pointers point at, and execvp needs the list
    // to end with nullptr.
    for (QByteArray& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    const QByteArray out = stdoutPath.toLocal8Bit();
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, exit code 126 means stdout could not be redirected and 127 means the
        // command could not be executed, so neither looks like success.
        if (!out.isEmpty() && !std::freopen(out.constData(), "w", stdout)) ::_exit(126);
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    Timed timed;
    int status = 0;
    rusage usage{};
    // A failed fork or wait leaves the default Timed: seconds -1 and ok false.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return timed;
    timed.seconds = double(t.nsecsElapsed()) / 1e9;
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB.
    timed.peakMiB = double(usage.ru_maxrss) / 1024.0;
    timed.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return timed;
}

Timed runProcess(const QStringList& argv, const QString& stdoutPath) {
    QTemporaryFile result;
    if (!result.open()) return {};
    QStringList helper{QCoreApplication::applicationFilePath(), u"--measure"_s, result.fileName(),
                       stdoutPath.isEmpty() ? u"-"_s : stdoutPath};
    // The outer run's ok only says that the helper exited with 0; the command's own result comes
    // from the file. For "1.250000 85.3 1" this gives 1.25 s, 85.3 MiB and ok.
    Timed timed = measure(helper + argv, {});
    if (!timed.ok) return timed;
    const QList<QByteArray> parts = result.readAll().trimmed().split(' ');
    timed.ok = parts.size() == 3 && parts[2] == "1";
    timed.seconds = parts.value(0).toDouble();
    timed.peakMiB = parts.value(1).toDouble();
    return timed;
}

// argv[2] is the result file, argv[3] is the stdout file or "-" for none, and the command starts
// at argv[4].
int measureChild(int argc, char** argv) {
    QStringList command;
    for (int i = 4; i < argc; ++i) command << QString::fromLocal8Bit(argv[i]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    const Timed t = measure(command, out == u"-"_s ? QString() : out);
    QFile result(QString::fromLocal8Bit(argv[2]));
    if (!result.open(QIODevice::WriteOnly)) return 1;
    result.write(QByteArray::number(t.seconds, 'f', 6) + ' ' + QByteArray::number(t.peakMiB, 'f', 1) + ' ' +
                 (t.ok ? "1" : "0"));
    return 0;
}

QString text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

QList<QByteArray> words(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().simplified().split(' ') : QList<QByteArray>();
}

void keepBest(Timed& best, const Timed& t) {
    if (!t.ok) return;
    if (!best.ok || t.seconds < best.seconds) best = t;
}

// The peak is the highest over every ok round, not only the best round's.
bool Rounds::add(const Timed& t) {
    if (t.ok) peakMiB = std::max(peakMiB, t.peakMiB);
    const bool better = t.ok && (!best.ok || t.seconds < best.seconds);
    if (better) best = t;
    return better;
}

}  // namespace childrun
