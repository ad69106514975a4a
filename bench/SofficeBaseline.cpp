/*
 * Times one headless soffice conversion, start included. convertCommand lays out the argument
 * list: program first, profile, fixed flags, caller options, then --convert-to, --outdir and the
 * files last. convert splits off the program, runs the rest and returns elapsed seconds or the
 * process's merged output as the error.
 */
#include "bench/SofficeBaseline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace benchsoffice {

QStringList convertCommand(const QStringList& files, const QString& format, const QString& profile, const QString& out,
                           const QStringList& options) {
    // The profile path is passed as a file URL, so each run gets its own user installation instead
    // of sharing one.
    return QStringList{u"soffice"_s, u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile).toString(),
                       u"--headless"_s, u"--norestore"_s} +
           options + QStringList{u"--convert-to"_s, format, u"--outdir"_s, out} + files;
}

Run convert(const QStringList& files, const QString& format, const QString& profile, const QString& out,
            const QStringList& options) {
    QDir().mkpath(out);
    QProcess p;
    // Merging stderr into stdout lets a failure report everything soffice printed through one
    // readAll.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    QStringList command = convertCommand(files, format, profile, out, options);
    const QString program = command.takeFirst();
    p.start(program, command);
    // Both failure returns carry 0 seconds, so callers must check error before using the time.
    if (!p.waitForStarted(30'000)) return {0, u"soffice did not start"_s};
    if (!p.waitForFinished(600'000) || p.exitCode() != 0) return {0, u"soffice: "_s + QString::fromUtf8(p.readAll())};
    return {static_cast<double>(clock.nsecsElapsed()) / 1e9, {}};
}

}  // namespace benchsoffice
