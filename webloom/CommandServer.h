#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class PageEditor;
class QLocalServer;
class QLocalSocket;

// Takes Lumaro's commands on the editor's own socket (named for this process in the user's private
// runtime folder), from this user only, and answers each once it is done.
class CommandServer : public QObject {
    Q_OBJECT
public:
    explicit CommandServer(PageEditor& editor, QObject* parent = nullptr);

    // False when the runtime folder is not safe to use or the socket cannot be made; problem says why.
    bool listen(QString* problem);

    // Does one command; true when it was done. A close command closes the editor after its answer.
    bool run(std::uint32_t code, const QByteArray& text);

private:
    void onConnection();
    void onReadable(QLocalSocket* socket);

    PageEditor& editor_;
    QLocalServer* server_;
};
