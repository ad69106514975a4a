#include "platform/forms/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QStandardPaths>
#include <QTranslator>

#include <chrono>
#include <list>
#include <memory>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

QString defaultLockPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) return QString(runtime + u"/lumaro.lock"_s);
    return QString(QDir::tempPath() + u"/lumaro-"_s + QString::number(::getuid()) + u".lock"_s);
}

// Written by the signal handler, read on the main thread: the one thing a handler may safely do.
int signalPipe[2] = {-1, -1};

// The live unfinished work, and the end waiting for it to go.
std::list<UnfinishedWork*>& unfinished() {
    static std::list<UnfinishedWork*> live;
    return live;
}
std::function<void()> pendingEnd;

void onSignal(int number) {
    const auto byte = static_cast<unsigned char>(number);
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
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

void endOnSignals(std::function<void()> end) {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, end = std::move(end)] {
        unsigned char number = 0;
        if (::read(signalPipe[0], &number, 1) != 1) return;
        notifier->setEnabled(false);
        const auto finish = [end, number] {
            end();
            ::_exit(128 + number);
        };
        if (unfinished().empty()) finish();  // never returns
        // Stopped as the user's 中止 stops it, so that nothing leaves without its result recorded.
        pendingEnd = finish;
        for (UnfinishedWork* work : unfinished()) work->stop_();
        QTimer::singleShot(std::chrono::seconds(30), QCoreApplication::instance(), finish);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(number, &action, nullptr);
}

UnfinishedWork::UnfinishedWork(std::function<void()> stop) : stop_(std::move(stop)) {
    unfinished().push_back(this);
    if (pendingEnd) stop_();  // begun while the program ends: stopped at once
}

UnfinishedWork::~UnfinishedWork() {
    unfinished().remove(this);
    if (pendingEnd && unfinished().empty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), pendingEnd, Qt::QueuedConnection);
}

}  // namespace forms
