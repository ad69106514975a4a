#include "PopSession.h"

#include "Error.h"

#include <curl/curl.h>

namespace mail {

PopSession::PopSession() : Session(Transport::Protocol::Pop3) {}

PopSession::~PopSession() { logout(); }

void PopSession::login(const QString& host, const QString& user, const QString& password, int port) {
    logout();
    transport_.start(host, port);
    CURL* c = static_cast<CURL*>(transport_.handle());
    const QByteArray userBytes = user.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, passwordBytes.constData());
    passwordBytes.fill('\0');
    // NOOP once logged in: the login is the connection's own start-up.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    try {
        transport_.perform();
    } catch (const Error&) {
        transport_.stop();
        throw;
    }
    loggedIn_ = true;
}

void PopSession::logout() {
    transport_.stop();
    loggedIn_ = false;
}

}  // namespace mail
