#include "lm_dispatch/basSenderTools.h"

#include "platform/mail/Credentials.h"
#include "platform/text/HtmlText.h"

#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace basSenderTools {

QList<std::pair<QString, QString>> EnqPlaceholders(const QString& userId, const QString& stamp, const QString& subject,
                                                  const QString& name, const QString& address, const QString& returnUrl) {
    return {{u"#%USERID#%"_s, userId},
            {u"#%DIS_CODE#%"_s, stamp},
            {u"#%ENQ_NAME#%"_s, subject},
            {u"#%RECIPT_NAME#%"_s, text::htmlEscaped(name)},
            {u"#%RECIPT_ADDRESS#%"_s, text::htmlEscaped(address)},
            {u"#%RETURN_URL#%"_s, returnUrl}};
}

QString FillEnqPlaceholders(const QString& text, const QString& userId, const QString& stamp, const QString& subject,
                            const QString& name, const QString& address, const QString& returnUrl) {
    QString out = text;
    for (const auto& [token, value] : EnqPlaceholders(userId, stamp, subject, name, address, returnUrl))
        out.replace(token, value);
    return out;
}

QString MakeContentId(int index, const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day())
           + QString::number(t.hour()) + QString::number(t.minute()) + QString::number(t.second())
           + QString::number(index);
}

bool NamesThisMachine(const QString& host) {
    QString name = host;
    if (name.endsWith(u'.')) name.chop(1);  // a name with its root: "localhost."
    if (name.isEmpty()) return false;
    if (mail::isLocalMachine(name)) return true;
    QString bare = name;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    in6_addr v6{};
    if (!bare.contains(QChar(u'\0')) && ::inet_pton(AF_INET6, bare.toLatin1().constData(), &v6) == 1 &&
        IN6_IS_ADDR_V4MAPPED(&v6))
        return v6.s6_addr[12] == 127;
    char own[256] = {};
    if (::gethostname(own, sizeof own - 1) != 0) return false;
    const QString self = QString::fromLocal8Bit(own);
    // The short name, and the name with its domain when the machine's name carries one.
    return name.compare(self, Qt::CaseInsensitive) == 0 ||
           name.compare(self.section(u'.', 0, 0), Qt::CaseInsensitive) == 0;
}

namespace {

bool isDriveLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// "C:\…", "C:/…", "C:" alone, as Windows writes a drive's path.
bool isDrivePath(QStringView path) {
    return path.size() >= 2 && isDriveLetter(path.at(0)) && (path.at(1) == u':' || path.at(1) == u'|') &&
           (path.size() == 2 || path.at(2) == u'/' || path.at(2) == u'\\');
}

}  // namespace

FileUrl FileOf(const QString& url) {
    using Place = FileUrl::Place;
    if (url.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        // A browser reads a backslash as a slash in a file: URL.
        QString slashed = url;
        slashed.replace(u'\\', u'/');
        const QUrl file(slashed);
        if (!file.isValid() || !file.isLocalFile()) return {Place::Elsewhere, {}};
        const QString path = file.path(QUrl::FullyDecoded);
        QString local;
        if (file.host().isEmpty())
            local = file.toLocalFile();  // "file:a.png" is /a.png to a browser
        else if (NamesThisMachine(file.host()))
            local = path;
        else
            return {Place::Elsewhere, {}};  // a path on the sender's network
        if (!local.startsWith(u'/')) local.prepend(u'/');
        // "file:///C:/…" and "file:////server/share/…" are Windows paths.
        if (isDrivePath(QStringView(local).sliced(1)) || local.startsWith(u"//"_s)) return {Place::Elsewhere, {}};
        return {Place::Here, local};
    }
    // A web address, cid:, data: and the like: a scheme of more than a drive's one letter.
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.\\-]+:"_s);
    if (scheme.match(url).hasMatch()) return {};
    // Taken as a local path wherever it stands (the file is then read, or the mail refused).
    if (url.contains(u":\\"_s) || isDrivePath(url)) return {Place::Elsewhere, {}};
    if (url.startsWith(u'\\')) {
        // "\\server\share", also half written with slashes: a UNC path.
        if (url.size() > 1 && (url.at(1) == u'\\' || url.at(1) == u'/')) return {Place::Elsewhere, {}};
        return FileOf(QString(url).replace(u'\\', u'/'));
    }
    if (url.startsWith(u"/\\"_s)) return {Place::Elsewhere, {}};
    if (url.startsWith(u'/') && !url.startsWith(u"//"_s)) return {Place::Here, url};
    return {};
}

}  // namespace basSenderTools
