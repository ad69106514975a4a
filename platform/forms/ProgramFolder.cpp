/*
 * Resolves the program's writable folder from the environment with two fallbacks, makes it
 * absolute and creates it once, with rights for its owner only.
 */
#include "platform/forms/ProgramFolder.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace forms {

QString programFolder() {
    QString path = qEnvironmentVariable("LUMARO_HOME");
    if (path.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
        path = data + QStringLiteral("/lumaro");
    }
    // A relative or untidy setting such as "a/../b" becomes one absolute path, resolved against
    // the current folder.
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!QDir(path).exists()) {
        if (!QDir().mkpath(path)) throw std::runtime_error("cannot create the program folder " + path.toStdString());
        // It holds logs and work files with address data.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

}  // namespace forms
