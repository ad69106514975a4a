#include "platform/document/Office.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace office {
namespace {

// Stands in when no word processor can be loaded: nothing runs, nothing starts.
class MissingProvider final : public Provider {
public:
    explicit MissingProvider(QString why) : why_(std::move(why)) {}
    std::shared_ptr<Application> running() override { throw Error(NotRunning, u"文書アプリケーションは起動していません。"_s); }
    std::shared_ptr<Application> start() override { throw Error(NotInstalled, why_); }
    void shutdown() override {}

private:
    QString why_;
};

// The LibreOffice half lives in a module of its own, loaded at run time: its libraries sit in LibreOffice's
// program folder, so the program starts (and everything else works) without LibreOffice installed.
QString moduleFile() {
    if (const QByteArray set = qgetenv("LUMARO_OFFICE_MODULE"); !set.isEmpty()) return QString::fromLocal8Bit(set);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFile), &info) != 0 && info.dli_fname != nullptr) {
        const QString self = QString::fromLocal8Bit(info.dli_fname);
        return self.left(self.lastIndexOf(u'/') + 1) + u"liblm_office_lo.so"_s;
    }
    return u"liblm_office_lo.so"_s;
}

std::shared_ptr<Provider> loadInstalled() {
    QLibrary module(moduleFile());
    using Entry = Provider* (*)();
    auto entry = reinterpret_cast<Entry>(module.resolve("lumaro_office_provider"));
    if (entry == nullptr)
        return std::make_shared<MissingProvider>(u"文書の編集には LibreOffice Writer が必要です。("_s + module.errorString() + u')');
    // The module stays loaded for the life of the process (QLibrary does not unload on destruction).
    Provider* made = entry();
    if (made == nullptr) return std::make_shared<MissingProvider>(u"文書の編集には LibreOffice Writer が必要です。"_s);
    return std::shared_ptr<Provider>(made);
}

QMutex& lock() {
    static QMutex mutex;
    return mutex;
}
// Never destroyed: at the process's end the word processor's runtime may already be gone, and ending it from
// a static destructor would crash. The program ends it with shutdown(); a killed program's soffice dies with it.
std::shared_ptr<Provider>& current() {
    static auto* provider = new std::shared_ptr<Provider>;
    return *provider;
}

}  // namespace

Provider& provider() {
    QMutexLocker locked(&lock());
    if (!current()) current() = loadInstalled();
    return *current();
}

void setProvider(std::shared_ptr<Provider> provider) {
    QMutexLocker locked(&lock());
    current() = std::move(provider);
}

void shutdown() {
    std::shared_ptr<Provider> held;
    {
        QMutexLocker locked(&lock());
        held = current();
    }
    if (held) held->shutdown();
}

}  // namespace office
