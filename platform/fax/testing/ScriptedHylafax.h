#pragma once

#include "platform/files/testing/LoopbackServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <mutex>

namespace fax::testing {

// A HylaFAX server as a test scripts it, on 127.0.0.1 at a free port, for what the real one never does: it
// greets (as the script says), logs anyone in, answers JNEW with job id 1 and every other command 200, except for the replies
// the script gives by a command's first word, and from the command named silentFrom on it answers nothing
// at all. It keeps the commands it got.
class ScriptedHylafax {
public:
    struct Script {
        QHash<QByteArray, QByteArray> replies;  // by command word: the whole reply, CR LF included
        QByteArray silentFrom;                  // a command word, or empty
        QByteArray greeting = "220 scripted server ready.\r\n";
    };
    explicit ScriptedHylafax(Script script);

    quint16 port() const { return server_.port(); }
    QList<QByteArray> commands() const;

private:
    void serve(int descriptor, const std::atomic<bool>& ending);

    const Script script_;
    mutable std::mutex mutex_;
    QList<QByteArray> commands_;
    files::testing::LoopbackServer server_;  // last: its threads use the members above
};

}  // namespace fax::testing
