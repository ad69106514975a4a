#include "platform/secrets/Keychain.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace secrets::keychain {
namespace {

// A secret service that never answers must not hang the window that asked.
constexpr int kWaitMs = 10000;

bool run(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished] { finished = true; });
    job.start();
    if (!finished) loop.exec();
    return finished && job.error() == QKeychain::NoError;
}

}  // namespace

bool write(const QString& service, const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(secret);
    return run(job);
}

std::optional<QString> read(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    if (!run(job)) return std::nullopt;
    return job.textData();
}

void remove(const QString& service, const QString& key) {
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    run(job);
}

}  // namespace secrets::keychain
