/*
 * Logs a POP3 session in over the shared Transport for POP before SMTP. login first drops any
 * earlier connection and checks the credentials. It then starts the transport, with TLS required
 * unless the policy allows the host in clear, and performs one NOOP so that libcurl connects and
 * logs in. A failed exchange stops the transport and is rethrown, with its text reworded when TLS
 * was only required by the policy. logout and the destructor stop the transport and clear the
 * flag.
 */
#include "platform/mail/PopSession.h"

#include "platform/mail/MailError.h"

#include <curl/curl.h>

using namespace Qt::StringLiterals;

namespace mail {

namespace {

// The text for a host that offered no STLS while TLS was required; the hint about the setting is
// added only when the policy names its source.
QString plainRefusal(const QString& host, const QString& source) {
    QString text = u"%1 は暗号化 (STLS) を使えないため、パスワードを送りませんでした。"_s.arg(host);
    if (!source.isEmpty())
        text += u"暗号化なしで送ってよいサーバなら、設定 %1 にそのホスト名を加えてください。"_s.arg(source);
    return text;
}

}  // namespace

PopSession::PopSession() : Session(Transport::Protocol::Pop3) {}

PopSession::~PopSession() { logout(); }

void PopSession::login(const QString& host, const QString& user, const QString& password, int port) {
    logout();
    if (!fitsCommandLine(user) || !fitsCommandLine(password))
        throw Error(errors::AuthenticationFailed, u"ユーザＩＤやパスワードに改行や NUL 文字は使えません"_s, true);
    const bool plainAllowed = policy_.allows(host);
    transport_.start(host, port, plainAllowed ? Tls::WhenOffered : Tls::Required);
    CURL* c = static_cast<CURL*>(transport_.handle());
    const QByteArray userBytes = user.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, passwordBytes.constData());
    // libcurl copies string options, so the password buffer can be wiped as soon as it is set.
    passwordBytes.fill('\0');
    // NOOP once logged in: the login is the connection's own start-up.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    try {
        transport_.perform();
    } catch (const Error& e) {
        transport_.stop();
        // Only the policy asked for TLS: say how a host may be allowed without it.
        if (e.number() == errors::TlsUnavailable && !plainAllowed && !transport_.upgradeRefused())
            throw Error(e.number(), plainRefusal(host, policy_.source), true);
        throw;
    }
    // Reached only when perform returned without throwing.
    loggedIn_ = true;
}

void PopSession::logout() {
    transport_.stop();
    loggedIn_ = false;
}

}  // namespace mail
