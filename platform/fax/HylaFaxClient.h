#pragma once
// One control connection to a HylaFAX server (hfaxd), speaking its client protocol: FTP-like commands
// answered by numbered replies, documents sent over a passive data connection. Blocking, with a reply
// time-out. Throws fax::Error: Refused for an error reply, Connection when the link fails or times out.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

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

    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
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

    // A quoted protocol string: control characters dropped, backslashes and quotes escaped.
    static QString quoted(const QString& value);

private:
    void send(const QString& line);
    Reply readReply();
    QByteArray readLine();
    [[noreturn]] void lost(const QString& what);

    QTcpSocket socket_;
    QString host_;
    int timeoutMs_ = 10000;
};

}  // namespace fax
