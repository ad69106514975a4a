/*
 * Checks credentials and the hosts they go to before a password is sent. fitsCommandLine rejects
 * CR, LF and NUL, isLocalMachine reads only the host text, and PlainPasswordPolicy::allows tries
 * its isLocal test first, then a case-insensitive host list.
 */
#include "platform/mail/Credentials.h"

#include <arpa/inet.h>
#include <netinet/in.h>

using namespace Qt::StringLiterals;

namespace mail {

bool fitsCommandLine(const QString& text) {
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(u'\0'));
}

bool isLocalMachine(const QString& host) {
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return true;
    QString bare = host;
    // Brackets are stripped so "[::1]" parses as the IPv6 address ::1.
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    const QByteArray text = bare.toLatin1();
    if (text.contains('\0')) return false;  // inet_pton would read only up to it
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool PlainPasswordPolicy::allows(const QString& host) const {
    if (isLocal && isLocal(host)) return true;
    for (const QString& h : hosts)
        if (h.compare(host, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace mail
