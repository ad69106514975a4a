#include "platform/mail/Transport.h"

#include "platform/mail/MailError.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

using namespace Qt::StringLiterals;

namespace mail {

namespace {

CURL* asCurl(void* p) { return static_cast<CURL*>(p); }
CURLM* asMulti(void* p) { return static_cast<CURLM*>(p); }

// How long a wait for the peer polls before it sleeps. A reply from a server nearby comes within a fraction
// of a millisecond; a thread that sleeps through it is woken late (a virtual machine's idle CPU more so),
// which costs more than the reply itself. Only a server whose last reply came within it is polled for, so
// a distant one costs no CPU.
constexpr auto kBusyWait = std::chrono::milliseconds(1);
// The sleep after it, bounded further by libcurl's own time-outs.
constexpr int kSleepMs = 1000;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    static_cast<Transport*>(user)->onDebug(static_cast<int>(type),
                                           QByteArrayView(data, static_cast<qsizetype>(size)));
    return 0;
}

// Called at least about once a second, also while the peer says nothing.
int progressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transport*>(user)->abortRequested() ? 1 : 0;
}

curl_socket_t openSocketCallback(void* user, curlsocktype, curl_sockaddr* address) {
    return static_cast<Transport*>(user)->openSocket(address->family, address->socktype, address->protocol);
}

int closeSocketCallback(void* user, curl_socket_t fd) { return static_cast<Transport*>(user)->closeSocket(fd); }

// Replies to commands come through the write callback for the commands we send ourselves: not needed.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// A host name (letters, digits, dots, hyphens, also non-ASCII for IDN), an IPv4 address or an IPv6 address
// (bracketed for the URL); empty for anything else.
QByteArray hostForUrl(const QString& host) {
    static const QRegularExpression name(uR"(^[^\x{0}-\x{20}\x{7f}/?#@:\[\]\\%]+$)"_s);
    if (host.isEmpty()) return {};
    if (name.match(host).hasMatch()) return host.toUtf8();
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    in6_addr address{};
    if (::inet_pton(AF_INET6, bare.toLatin1().constData(), &address) == 1) return "[" + bare.toLatin1() + "]";
    return {};
}

}  // namespace

Transport::Transport(Protocol protocol) : protocol_(protocol) {}

Transport::~Transport() { stop(); }

void Transport::setReplyTimeout(int ms) {
    replyTimeoutMs_ = ms > 0 ? ms : 10000;
    applyTimeout();
}

void Transport::applyTimeout() {
    if (!curl_) return;
    // libcurl counts the wait for a reply in whole seconds; round up so a short time-out still waits.
    const long seconds = (replyTimeoutMs_ + 999) / 1000;
    curl_easy_setopt(asCurl(curl_), CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(asCurl(curl_), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(replyTimeoutMs_));
    // A body the server stops taking counts as no reply.
    curl_easy_setopt(asCurl(curl_), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(asCurl(curl_), CURLOPT_LOW_SPEED_TIME, seconds);
}

void Transport::start(const QString& host, int port, Tls atLeast) {
    stop();
    aborted_ = false;
    peerNearby_ = true;
    const QByteArray urlHost = hostForUrl(host);
    if (urlHost.isEmpty())
        throw Error(errors::HostNotFound, u"Not a host name: \"%1\""_s.arg(host), true);
    if (port < 0 || port > 65535)
        throw Error(errors::AddressNotAvailable, u"Not a port: %1"_s.arg(port), true);
    const bool smtp = protocol_ == Protocol::Smtp;
    const int usedPort = port > 0 ? port : (smtp ? 25 : 110);
    url_ = QByteArray(smtp ? "smtp://" : "pop3://") + urlHost + ":" + QByteArray::number(usedPort) + "/";
    caFileBytes_ = QFile::encodeName(caFile_);

    initCurlOnce();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!curl_ || !multi_) {
        stop();
        throw Error(errors::NoBufferSpace, u"The mail library could not start"_s, true);
    }
    CURL* c = asCurl(curl_);
    curl_easy_setopt(c, CURLOPT_URL, url_.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, smtp ? "smtp" : "pop3");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openSocketCallback);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, closeSocketCallback);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);
    const bool required = atLeast == Tls::Required;
    curl_easy_setopt(c, CURLOPT_USE_SSL, required ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFileBytes_.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFileBytes_.constData());
    applyTimeout();
}

void Transport::stop() {
    // The multi handle keeps the connection: its cleanup says QUIT on one still open.
    if (multi_) curl_multi_cleanup(asMulti(multi_));
    multi_ = nullptr;
    if (curl_) curl_easy_cleanup(asCurl(curl_));
    curl_ = nullptr;
    trace_.flush();
}

void Transport::perform() {
    outcome_ = {};
    quitting_ = false;
    upgradeAsked_ = false;
    upgradeRefused_ = false;
    errorBuffer_[0] = '\0';
    if (aborted_) throw Error(errors::Aborted, u"Stopped"_s, true);
    const auto code = static_cast<CURLcode>(exchange());
    trace_.flush();
    if (upgradeRefused_)
        throw Error(errors::TlsUnavailable,
                    u"サーバが暗号化 (STARTTLS / STLS) を示しながら受け付けなかったため、何も送らずに切断しました: %1"_s
                        .arg(outcome_.replyText),
                    true);
    if (code == CURLE_OK) return;
    // The server's answer to the message came in before the stop cut the exchange: the message is the
    // server's, whatever came after.
    if (aborted_ && messageAccepted()) return;
    // A socket shut down by abort() fails as a broken connection: it was the stop.
    if (aborted_) throw Error(errors::Aborted, u"Stopped"_s, true);
    long osErrno = 0;
    curl_easy_getinfo(asCurl(curl_), CURLINFO_OS_ERRNO, &osErrno);
    outcome_.curlCode = static_cast<int>(code);
    outcome_.osErrno = osErrno;
    outcome_.curlMessage = QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code));
    const errors::Mapped mapped = errors::mapFailure(outcome_);
    // A connection given up is closed without a word: libcurl's QUIT would wait for a server that may
    // answer nothing, as long again as the time-out that ended it.
    if (mapped.connectionLost) cutConnection();
    throw Error::ofExchange(mapped.number, errors::describe(outcome_), mapped.connectionLost,
                            outcome_.replyRefused ? outcome_.replyText : QString());
}

// curl_easy_perform's work through the multi handle, so that the wait for a nearby peer can poll busily
// before it sleeps.
int Transport::exchange() {
    CURLM* multi = asMulti(multi_);
    CURL* c = asCurl(curl_);
    if (curl_multi_add_handle(multi, c) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    using Clock = std::chrono::steady_clock;
    auto waitingSince = Clock::now();
    // Polled only while every wait of the last exchange was quick; a slow one ends the polling at once.
    bool quick = true;
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE && m->easy_handle == c) code = m->data.result;
            break;
        }
        const bool busy = peerNearby_ && quick && Clock::now() - waitingSince < kBusyWait;
        // Polling gives way to any thread waiting for this CPU: on a machine with CPUs to spare it polls on
        // one nobody wants, but where the server and the run's other thread share the CPUs it would keep
        // the server from the very reply it waits for.
        if (busy) sched_yield();
        int ready = 0;
        if (curl_multi_poll(multi, nullptr, 0, busy ? 0 : kSleepMs, &ready) != CURLM_OK) {
            code = CURLE_OUT_OF_MEMORY;
            break;
        }
        const auto now = Clock::now();
        if (now - waitingSince >= kBusyWait) quick = false;  // a slow wait: sleep through the rest
        if (ready > 0) waitingSince = now;
    }
    curl_multi_remove_handle(multi, c);
    peerNearby_ = quick;
    return code;
}

bool Transport::messageAccepted() const {
    return outcome_.lastCommand == "EOD" && outcome_.replyCode >= 200 && outcome_.replyCode < 300;
}

void Transport::abort() {
    aborted_ = true;
    // Wakes a read or write that waits for the peer; the progress callback alone may take a second.
    cutConnection();
}

void Transport::onDebug(int type, QByteArrayView data) {
    switch (static_cast<curl_infotype>(type)) {
    case CURLINFO_HEADER_OUT: {
        trace_.sent(data);
        const qsizetype blank = data.indexOf(' ');
        QByteArray verb = (blank < 0 ? data : data.first(blank)).trimmed().toByteArray().toUpper();
        // libcurl says QUIT after a failure: what failed is what came before.
        quitting_ = quitting_ || verb == "QUIT";
        // The end of a message ("." alone) answers for the body before it.
        if (!quitting_) outcome_.lastCommand = verb == "." ? QByteArray("EOD") : verb;
        upgradeAsked_ = verb == "STARTTLS" || verb == "STLS";
        break;
    }
    case CURLINFO_HEADER_IN:
        trace_.received(data);
        for (QByteArrayView rest = data; !rest.isEmpty();) {
            const qsizetype end = rest.indexOf('\n');
            if (!quitting_) noteReply(end < 0 ? rest : rest.first(end));
            rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        }
        break;
    case CURLINFO_DATA_OUT:
        trace_.sentBody(data.size());
        outcome_.lastCommand = "EOD";
        break;
    case CURLINFO_DATA_IN: trace_.receivedBody(data.size()); break;
    default: break;  // libcurl's own notes and the TLS records
    }
}

void Transport::noteReply(QByteArrayView line) {
    line = line.trimmed();
    if (line.isEmpty()) return;
    bool upgradeRefused = false;
    if (protocol_ == Protocol::Pop3) {
        if (!line.startsWith("+OK") && !line.startsWith("-ERR")) return;
        outcome_.replyRefused = line.startsWith("-ERR");
        outcome_.replyText = QString::fromUtf8(line);
        upgradeRefused = outcome_.replyRefused;
    } else {
        const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        if (line.size() < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2])) return;
        outcome_.replyCode = line.first(3).toInt();
        outcome_.replyRefused = outcome_.replyCode >= 400;
        outcome_.replyText = QString::fromUtf8(line);
        upgradeRefused = outcome_.replyCode != 220;
    }
    if (!upgradeAsked_) return;
    upgradeAsked_ = false;
    // libcurl would go on in clear (CURLUSESSL_TRY) right after this reply, before returning to us: a
    // server or a man in the middle that offers TLS and then refuses it gets nothing more.
    if (upgradeRefused) {
        upgradeRefused_ = true;
        cutConnection();
    }
}

int Transport::openSocket(int family, int type, int protocol) {
    std::lock_guard lock(socketMutex_);
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    sockets_ << fd;
    if (aborted_) ::shutdown(fd, SHUT_RDWR);
    return fd;
}

int Transport::closeSocket(int fd) {
    std::lock_guard lock(socketMutex_);
    sockets_.removeAll(fd);
    return ::close(fd);
}

// Every later read and write of libcurl's fails at once; nothing more leaves.
void Transport::cutConnection() {
    std::lock_guard lock(socketMutex_);
    for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace mail
