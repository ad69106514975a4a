#pragma once

#include <QString>
#include <QStringList>

// The LibreOffice baseline several benchmarks run: one headless soffice with a profile of its own
// converting files into a folder, its start included.
namespace benchsoffice {

struct Run {
    double seconds = 0;
    QString error;  // "" when soffice started and ended well; otherwise what it said
};

// `soffice -env:UserInstallation=<profile> --headless --norestore <options> --convert-to <format> --outdir <out>
// <files>`, for running it as a process of one's own (ChildRun.h).
QStringList convertCommand(const QStringList& files, const QString& format, const QString& profile, const QString& out,
                           const QStringList& options = {});

// Runs convertCommand and waits.
Run convert(const QStringList& files, const QString& format, const QString& profile, const QString& out,
            const QStringList& options = {});

}  // namespace benchsoffice
