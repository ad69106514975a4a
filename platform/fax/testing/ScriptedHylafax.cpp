/*
 * Plays a HylaFAX server from a fixed script on each loopback connection: it sends the greeting,
 * then reads command lines and records every one, and replies by the line's upper-cased first
 * word. A reply is looked up first in the script, then in the built-in replies for USER, JNEW and
 * QUIT, and is otherwise 200. Once the silentFrom word is seen, later lines are still recorded but
 * get no reply. QUIT ends the connection after its reply.
 */
#include "platform/fax/testing/ScriptedHylafax.h"

namespace fax::testing {

using files::testing::LoopbackServer;

ScriptedHylafax::ScriptedHylafax(Script script)
    : script_(std::move(script)), server_([this](int d, const std::atomic<bool>& ending) { serve(d, ending); }) {}

QList<QByteArray> ScriptedHylafax::commands() const {
    // Same lock as in serve, so a copy is never taken while a connection is appending.
    const std::lock_guard lock(mutex_);
    return commands_;
}

void ScriptedHylafax::serve(int descriptor, const std::atomic<bool>& ending) {
    static const QHash<QByteArray, QByteArray> usual{{"USER", "230 User logged in.\r\n"},
                                                     {"JNEW", "200 New job created: jobid: 1 groupid: 1.\r\n"},
                                                     {"QUIT", "221 Goodbye.\r\n"}};
    const QByteArray& greeting = script_.greeting;
    if (!LoopbackServer::sendAll(descriptor, greeting.constData(), static_cast<size_t>(greeting.size()), ending)) return;
    bool silent = false;
    std::string line;
    // Stops when the server is ending, or when the connection fails or closes.
    while (!ending && LoopbackServer::readLine(descriptor, line)) {
        const QByteArray command = QByteArray::fromStdString(line);
        // For example, "user soumu" gives "USER". An empty line gives an empty word, which gets
        // the default 200.
        const QByteArray word = command.split(' ').first().toUpper();
        {
            const std::lock_guard lock(mutex_);
            commands_ << command;
        }
        // The flag latches. The isEmpty check keeps an empty silentFrom from matching an empty
        // word.
        silent = silent || (!script_.silentFrom.isEmpty() && word == script_.silentFrom);
        if (silent) continue;
        // Lookup order: script, then built-in, then "200 OK.". A script entry for USER overrides
        // the built-in 230.
        const QByteArray reply = script_.replies.value(word, usual.value(word, "200 OK.\r\n"));
        if (!LoopbackServer::sendAll(descriptor, reply.constData(), static_cast<size_t>(reply.size()), ending)) return;
        if (word == "QUIT") return;
    }
}

}  // namespace fax::testing
