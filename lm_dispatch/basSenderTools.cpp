#include "lm_dispatch/basSenderTools.h"

#include "platform/text/HtmlText.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace basSenderTools {
namespace {

QString decodeEntities(QString s) {
    s.replace(u"&quot;"_s, u"\""_s);
    s.replace(u"&#39;"_s, u"'"_s);
    s.replace(u"&lt;"_s, u"<"_s);
    s.replace(u"&gt;"_s, u">"_s);
    s.replace(u"&amp;"_s, u"&"_s);
    return s;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':'; }

// Reads the attributes of the tag whose name ends at i; stops after its '>'. Calls found for src/background.
qsizetype scanAttributes(const QString& html, qsizetype i, QList<AttributeValue>& found) {
    const qsizetype n = html.size();
    while (i < n) {
        while (i < n && (html.at(i).isSpace() || html.at(i) == u'/')) ++i;
        if (i >= n) break;
        if (html.at(i) == u'>') return i + 1;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(html.at(i))) ++i;
        if (i == nameStart) {  // a stray character
            ++i;
            continue;
        }
        const QString name = html.mid(nameStart, i - nameStart).toLower();
        while (i < n && html.at(i).isSpace()) ++i;
        if (i >= n || html.at(i) != u'=') continue;
        ++i;
        while (i < n && html.at(i).isSpace()) ++i;
        if (i >= n) break;
        qsizetype start = i;
        qsizetype end = i;
        if (html.at(i) == u'"' || html.at(i) == u'\'') {
            const QChar quote = html.at(i);
            start = i + 1;
            end = html.indexOf(quote, start);
            if (end < 0) end = n;
            i = end < n ? end + 1 : n;
        } else {
            while (end < n && !html.at(end).isSpace() && html.at(end) != u'>') ++end;
            i = end;
        }
        if (name == u"src"_s || name == u"background"_s)
            found << AttributeValue{start, end - start, decodeEntities(html.mid(start, end - start)).trimmed()};
    }
    return n;
}

}  // namespace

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

QList<AttributeValue> ImageAttributes(const QString& html) {
    QList<AttributeValue> found;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= n) break;
        if (html.mid(lt, 4) == u"<!--"_s) {
            const qsizetype close = html.indexOf(u"-->"_s, lt + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        if (!html.at(lt + 1).isLetter()) {
            i = lt + 1;
            continue;
        }
        qsizetype j = lt + 1;
        while (j < n && isNameChar(html.at(j))) ++j;
        i = scanAttributes(html, j, found);
    }
    return found;
}

QString LocalPathOf(const QString& value) {
    if (value.startsWith(u'/') && !value.startsWith(u"//"_s)) return value;
    if (value.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        const QUrl url(value);
        if (!url.isValid() || !url.isLocalFile()) return {};
        if (url.host().isEmpty()) return url.toLocalFile();
        if (url.host() == u"localhost"_s) return url.path(QUrl::FullyDecoded);
    }
    return {};
}

QStringList LocalPaths(const QString& html) {
    QStringList paths;
    for (const AttributeValue& a : ImageAttributes(html)) {
        const QString path = LocalPathOf(a.value);
        if (!path.isEmpty() && !paths.contains(path)) paths << path;
    }
    return paths;
}

QString ReplaceImageSources(const QString& html, const QStringList& paths, const QStringList& ids) {
    QString out = html;
    const QList<AttributeValue> values = ImageAttributes(html);
    // From the end, so that the positions before each replacement stay valid.
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        const QString path = LocalPathOf(it->value);
        if (path.isEmpty()) continue;
        const qsizetype k = paths.indexOf(QFileInfo(path).canonicalFilePath());
        if (k < 0 || k >= ids.size()) continue;
        out.replace(it->start, it->length, u"cid:"_s + ids.at(k));
    }
    return out;
}

}  // namespace basSenderTools
