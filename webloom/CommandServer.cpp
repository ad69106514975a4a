/*
 * Runs a local socket through which another process drives the PageEditor. listen opens a
 * per-process socket path, and onConnection keeps only peers with this process's effective uid.
 * onReadable rebuilds frames (a header, then Shift-JIS text) across reads, and run maps each
 * frame's code to an editor call. Every frame is answered with one done/failed byte; Window also
 * sends the window id, and Close quits the application once its answer is out.
 */
#include "webloom/CommandServer.h"

#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"
#include "webloom/PageEditor.h"
#include "webloomlib/Channel.h"

#include <QApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace webloomchannel;

namespace {

// Property name under which each socket keeps bytes that do not yet make a whole frame.
const char* const kBuffer = "webloomBuffer";

// The text of a frame: Shift-JIS up to its NUL.
QString textOf(const QByteArray& bytes) {
    // With no NUL the whole array is text.
    const qsizetype end = bytes.indexOf('\0');
    return text::fromCp932(end < 0 ? bytes : bytes.left(end));
}

}  // namespace

CommandServer::CommandServer(PageEditor& editor, QObject* parent)
    : QObject(parent), editor_(editor), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &CommandServer::onConnection);
}

// On failure, problem (if given) gets the reason. A missing runtime folder gives its own
// explanation, while a found folder with no path means the path was too long.
bool CommandServer::listen(QString* problem) {
    std::string why;
    const std::optional<std::string> folder = runtimeFolder(&why);
    const std::optional<std::string> path = folder ? socketPath(*folder, ::getpid()) : std::nullopt;
    if (!path) {
        if (problem) *problem = folder ? u"socket path too long"_s : QString::fromStdString(why);
        return false;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(*path));
    // A socket left by an ended process of the same number is ours to replace.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        if (problem) *problem = server_->errorString();
        return false;
    }
    return true;
}

void CommandServer::onConnection() {
    // Drains every pending connection; one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const std::optional<Peer> peer = peerOf(static_cast<int>(socket->socketDescriptor()));
        // A peer whose credentials cannot be read is refused too.
        if (!peer || peer->uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CommandServer::onReadable(QLocalSocket* socket) {
    // Leftover bytes from the last read come first. For example, a header plus half its text
    // leaves buffer shorter than whole, so the loop breaks and the bytes are stored for the next
    // readyRead.
    QByteArray buffer = socket->property(kBuffer).toByteArray() + socket->readAll();
    while (buffer.size() >= static_cast<qsizetype>(kHeaderSize)) {
        std::uint32_t code = 0;
        std::uint32_t length = 0;
        parseHeader(buffer.constData(), code, length);
        // Checked before waiting for the whole frame, so a false length cannot make the buffer
        // grow without end.
        if (length > kMaxText) {  // no text is that long: not a peer that speaks our language
            socket->abort();
            return;
        }
        const qsizetype whole = static_cast<qsizetype>(kHeaderSize + length);
        if (buffer.size() < whole) break;
        const QByteArray text = buffer.mid(static_cast<qsizetype>(kHeaderSize), length);
        buffer.remove(0, whole);
        const bool done = run(code, text);
        // Every frame gets an answer, including unknown codes, for which run returns false.
        const char answer = static_cast<char>(done ? kDone : kFailed);
        socket->write(&answer, 1);
        if (code == Window) socket->write(QByteArray::fromStdString(windowIdBytes(editor_.windowId())));
        socket->flush();
        if (code == Close) {
            // Waits up to 1000 ms so the answer reaches the peer. Quitting is queued, so it
            // happens after this handler returns; any later frames in buffer are dropped.
            socket->waitForBytesWritten(1000);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
    }
    socket->setProperty(kBuffer, buffer);
}

// Returns the answer byte's outcome. The insert, Show, Close and Window codes report success
// whatever the editor does.
bool CommandServer::run(std::uint32_t code, const QByteArray& text) {
    const QString s = textOf(text);
    switch (code) {
    case InsertText: editor_.insertText(s); return true;
    case InsertImage: editor_.insertImageObject(s); return true;
    case InsertMedia: editor_.insertMediaObject(s); return true;
    case SaveDocument: return editor_.saveDocument(s);
    case WriteHtml: return editor_.writeHtml(s);
    case OpenDocument: {
        if (editor_.openDocument(s)) return true;
        // Told after the answer, so Lumaro is not kept waiting on the box.
        QPointer<PageEditor> editor(&editor_);
        QTimer::singleShot(0, this, [editor, s] {
            if (editor) forms::titledMsgBox(editor, u"ウェブルーム"_s, u"文書を開けません。\n"_s + s);
        });
        return false;
    }
    case QuestionnaireAddress: editor_.setQuestionnaireAddress(s); return true;
    case Show: editor_.comeForward(); return true;
    case Close: return true;
    case Window: return true;
    default: return false;
    }
}
