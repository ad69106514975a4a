/*
 * Writes one row's merged HTML work file in the program folder, making its folder first and
 * reporting why a write failed.
 */
#include "lm_dispatch/HtmlWorkFile.h"

#include "platform/files/PrivateFile.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace htmlwork {

QString path(int n) { return QDir(forms::programFolder()).filePath(u"work/html/%1.html"_s.arg(n)); }

bool write(int n, const QString& merged, QString* problem) {
    const QString file = path(n);
    // The result is not checked here: a folder that cannot be made shows up as the open below
    // failing.
    QDir().mkpath(QFileInfo(file).path());
    files::PrivateFile work;
    const bool written =
        work.open(file, files::PrivateFile::Use::Truncate) && work.write(text::toCp932Html(merged + u"\r\n"_s));
    // Only set on failure; a fixed text stands in when the file gives no reason.
    if (!written && problem) *problem = work.problem().isEmpty() ? u"書き込めません"_s : work.problem();
    return written;
}

}  // namespace htmlwork
