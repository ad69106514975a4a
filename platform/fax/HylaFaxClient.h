#pragma once
// One control connection to a HylaFAX server (hfaxd), speaking its client protocol: FTP-like commands
// answered by numbered replies, documents sent over a passive data connection. Blocking, with one time-out
// for each whole reply and bounds on its lines, waiting in short slices so that the caller can serve its
// events and give a wait up. Throws fax::Error: Refused for an error reply, Connection when the link fails,
// times out, is given up or the server's reply passes its bounds.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

#include <functional>

namespace fax {

class HylaFaxClient {
public:
    struct Reply {
        int code = 0;
        QString text;  // the last line without its code
    };

    HylaFaxClient() = default;
    HylaFaxClient(const HylaFaxClient&) = delete;
    HylaFaxClient& operator=(const HylaFaxClient&) = delete;
    ~HylaFaxClient();

    // A reply must be complete within this time; a document's data must keep moving at least this often.
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // Asked every few tens of milliseconds while waiting on the server: false gives the wait up (Connection,
    // the connection closed).
    void setWaitCheck(std::function<bool()> keepWaiting) { keepWaiting_ = std::move(keepWaiting); }
    // Connects and logs in as user, giving password when the server asks for one. A user or password
    // holding a line break or other control character is refused before anything is sent.
    void connectTo(const QString& host, quint16 port, const QString& user, const QString& password = {});
    bool isConnected() const { return socket_.state() == QTcpSocket::ConnectedState; }
    // Says goodbye and disconnects; never throws.
    void quit();

    // Sends one command line and reads its reply; a reply of 400 and above is Refused.
    Reply command(const QString& line);
    // The same without turning an error reply into a throw.
    Reply exchange(const QString& line);
    // Stores the bytes as a temporary file in the server's spool (STOT) and returns the server's name for it.
    QString storeTemporary(const QByteArray& bytes);

    // The data port a PASV reply names ("(h1,h2,h3,h4,p1,p2)", each 0–255), or 0 when it names none.
    static quint16 passivePort(const QString& reply);
    // A quoted protocol string: control characters dropped, backslashes and quotes escaped.
    static QString quoted(const QString& value);

    // Lines of a reply, and bytes of a line, a server may send before it is taken for broken.
    static constexpr int kMaxReplyLines = 100;
    static constexpr qint64 kMaxLineBytes = 4096;

private:
    void send(const QString& line);
    Reply readReply();
    QByteArray readLine(const QDeadlineTimer& deadline);
    // Fails with what and the reason.
    void connectSocket(QAbstractSocket& socket, const QString& host, quint16 port, const QString& what);
    bool waitSliced(QAbstractSocket& socket, const QDeadlineTimer& deadline, const std::function<bool(int)>& wait);
    [[noreturn]] void lost(const QString& what);
    [[noreturn]] void drop(const QString& why);

    QTcpSocket socket_;
    QString host_;
    int timeoutMs_ = 10000;
    std::function<bool()> keepWaiting_;
};

}  // namespace fax
