#include "platform/forms/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

QString defaultLockPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return QString(runtime + u"/lumaro.lock"_s);
    return QString(QDir::tempPath() + u"/lumaro-"_s + QString::number(::getuid()) + u".lock"_s);
}

}  // namespace

bool previousInstance(const QString& lockPath) {
    // Held until the process ends; QLockFile removes it then, and treats the file of a dead
    // process as stale.
    static std::unique_ptr<QLockFile> held;
    if (held) return false;

    auto lock = std::make_unique<QLockFile>(lockPath.isEmpty() ? defaultLockPath() : lockPath);
    // Only a live process keeps the lock: however old, it is not taken over.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        held = std::move(lock);
        return false;
    }
    // A lock that cannot be written at all must not keep the program from starting.
    return lock->error() == QLockFile::LockFailedError;
}

QString commandLineBook(const QStringList& arguments) { return arguments.size() > 1 ? arguments.at(1) : QString(); }

bool loadQtTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

void useProgramFont() {
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("VL Gothic"));
    QApplication::setFont(font);
}

}  // namespace forms
