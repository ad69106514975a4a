#include "lm_dispatch/basSenderTools.h"

#include "platform/text/HtmlText.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace basSenderTools {

QString FillEnqPlaceholders(const QString& text, const QString& userId, const QString& stamp, const QString& subject,
                            const QString& name, const QString& address, const QString& returnUrl) {
    QString out = text;
    out.replace(u"#%USERID#%"_s, userId);
    out.replace(u"#%DIS_CODE#%"_s, stamp);
    out.replace(u"#%ENQ_NAME#%"_s, subject);
    out.replace(u"#%RECIPT_NAME#%"_s, text::htmlEscaped(name));
    out.replace(u"#%RECIPT_ADDRESS#%"_s, text::htmlEscaped(address));
    out.replace(u"#%RETURN_URL#%"_s, returnUrl);
    return out;
}

QString MakeContentId(int index, const QDateTime& now) {
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day())
           + QString::number(t.hour()) + QString::number(t.minute()) + QString::number(t.second())
           + QString::number(index);
}

QString LocalPathOf(const QString& url) {
    // A browser reads a backslash as a slash in a path or a file: URL.
    if (url.startsWith(u'\\') || url.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        QString slashed = url;
        slashed.replace(u'\\', u'/');
        if (url.startsWith(u'\\')) return LocalPathOf(slashed);
        const QUrl file(slashed);
        if (!file.isValid() || !file.isLocalFile()) return {};
        if (file.host().isEmpty()) {
            const QString path = file.toLocalFile();  // "file:a.png" is /a.png to a browser
            return path.startsWith(u'/') ? path : u'/' + path;
        }
        if (file.host() == u"localhost"_s) return file.path(QUrl::FullyDecoded);
        return {};
    }
    if (url.startsWith(u'/') && !url.startsWith(u"//"_s)) return url;
    return {};
}

QStringList LocalPaths(const QString& html) {
    QStringList paths;
    for (const htmlurls::Reference& r : htmlurls::references(html)) {
        const QString path = LocalPathOf(r.url);
        if (!path.isEmpty() && !paths.contains(path)) paths << path;
    }
    return paths;
}

htmlurls::Rewritten ReplaceImageSources(const QString& html, const QStringList& paths, const QStringList& ids) {
    return htmlurls::rewrite(html, [&](const QString& url) -> std::optional<QString> {
        const QString path = LocalPathOf(url);
        if (path.isEmpty()) return std::nullopt;
        const qsizetype k = paths.indexOf(QFileInfo(path).canonicalFilePath());
        if (k < 0 || k >= ids.size()) return std::nullopt;
        return u"cid:"_s + ids.at(k);
    });
}

}  // namespace basSenderTools
