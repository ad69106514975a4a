#include "lm_dispatch/MailMessage.h"

#include "addressbook/NamedFile.h"
#include "lm_dispatch/HtmlContent.h"
#include "lm_dispatch/basSenderTools.h"
#include "platform/mail/Mime.h"
#include "platform/text/Cp932.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>

using namespace Qt::StringLiterals;
using mail::mime::Entity;
using mail::mime::Header;

namespace mailmessage {
namespace {

const QByteArray kHtmlType = "text/html;charset=\"Shift_JIS\"";
const QString kCrLf = u"\r\n"_s;

QList<Header> addressHeaders(const OneMail& m) {
    mail::mime::checkHeaderText(m.toName, mail::errors::BadAddress);
    if (!mail::mime::isAddrSpec(m.toAddress))
        throw mail::Error(mail::errors::BadAddress, u"メールアドレスの指定が正しくありません: %1"_s.arg(m.toAddress.simplified()),
                          false);
    mail::mime::checkHeaderText(m.senderName, mail::errors::GeneralError);
    mail::mime::checkHeaderText(m.senderAddress, mail::errors::GeneralError);
    mail::mime::checkHeaderText(m.subject, mail::errors::GeneralError);
    return {{"From", mail::mime::mailbox(m.senderName, m.senderAddress)},
            {"To", mail::mime::mailbox(m.toName + u"様"_s, m.toAddress)},
            {"Subject", mail::mime::encodeWords(m.subject)}};
}

// The right-hand side of Message-ID and Content-IDs: the sender's domain, which From shows anyway.
QString idDomain(const OneMail& m) {
    const qsizetype at = m.senderAddress.lastIndexOf(u'@');
    return mail::mime::isAddrSpec(m.senderAddress) ? m.senderAddress.mid(at + 1) : u"localhost"_s;
}

Built finish(const OneMail& m, const QList<Header>& headers, const Entity& root, const QDateTime& now) {
    return {mail::mime::write(headers, root, idDomain(m), now), m.senderAddress, m.toAddress};
}

// A NUL that address data carries into the name or the merged texts is dropped: no mail text may hold one.
OneMail withoutNul(OneMail m) {
    for (QString* s : {&m.toName, &m.text, &m.html, &m.textSig}) s->remove(QChar(u'\0'));
    return m;
}

// The files of one message, read against what a mail can carry between them.
class FileBudget {
public:
    QByteArray read(const QString& path) {
        QString why;
        std::optional<QByteArray> bytes = namedfile::read(path, namedfile::kMailBytes, &why);
        if (!bytes)
            throw mail::Error(mail::errors::LocalFileError, u"ファイルを読み込めません: %1 (%2)"_s.arg(path, why), false);
        left_ -= bytes->size();
        if (left_ < 0)
            throw mail::Error(mail::errors::LocalFileError,
                              u"ファイルを読み込めません: %1 (ほかのファイルと合わせて %2 バイトを超えています)"_s.arg(
                                  path, QLocale(QLocale::English).toString(qint64(namedfile::kMailBytes))),
                              false);
        return *std::move(bytes);
    }

private:
    qsizetype left_ = namedfile::kMailBytes;
};

QByteArray mediaType(const QString& path) {
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path).name().toLatin1();
}

// A file: URL of another host, a Windows or a UNC path: a path of the sender's network, readable here or not.
mail::Error elsewhere(const QString& url) {
    return mail::Error(mail::errors::LocalFileError,
                       u"ファイルを読み込めません: %1 (このコンピューターのファイルではありません)"_s.arg(url), false);
}

Entity fileEntityOf(const QString& path, const QByteArray& bytes, const QByteArray& parameters, bool inlined) {
    return mail::mime::fileEntity(QFileInfo(path).fileName(), bytes, mediaType(path), parameters, inlined);
}

}  // namespace

QList<AttachedFile> ReadAttachments(const QStringList& paths) {
    QList<AttachedFile> files;
    FileBudget budget;
    for (const QString& path : paths) files.append({path, budget.read(path)});
    return files;
}

QList<Picture> ReadPictures(const HtmlContent& content) {
    static const QMimeDatabase mimes;
    QList<Picture> pictures;
    QStringList held;
    QStringList seen;
    FileBudget budget;
    QSet<QString> urls;
    for (const htmlurls::Reference& r : content.page().references()) {
        // A page names its pictures many times over: what a URL names is decided at its first place.
        if (urls.contains(r.url)) continue;
        urls.insert(r.url);
        const basSenderTools::FileUrl file = basSenderTools::FileOf(r.url);
        if (file.place == basSenderTools::FileUrl::Place::Elsewhere) throw elsewhere(r.url);
        if (file.place != basSenderTools::FileUrl::Place::Here || seen.contains(file.path)) continue;
        const QString& path = file.path;
        seen << path;
        // Another name of a picture already held (a link, "/./") is the same part.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty() && held.contains(canonical)) continue;
        if (pictures.size() == kMaxImages)
            throw mail::Error(mail::errors::GeneralError, u"HTMLの画像が多すぎます（%1個まで）"_s.arg(kMaxImages), false);
        QByteArray bytes = budget.read(path);
        if (!mimes.mimeTypeForData(bytes).name().startsWith(u"image/"_s))
            throw mail::Error(mail::errors::LocalFileError, u"ファイルを読み込めません: %1 (画像ではありません)"_s.arg(path), false);
        held << canonical;
        pictures.append({canonical, std::move(bytes)});
    }
    return pictures;
}

QList<Picture> ReadPictures(const QString& contentHtml) { return ReadPictures(HtmlContent(contentHtml)); }

Built BuildHtmlMail(const OneMail& row, const Questionnaire& settings, const QList<Picture>& pictures, const QDateTime& now,
                    const HtmlContent* content, const std::function<void()>& whileWaiting,
                    const std::function<bool()>& stopped) {
    const OneMail m = withoutNul(row);
    const QList<Header> headers = addressHeaders(m);
    const QString html = basSenderTools::FillEnqPlaceholders(m.html, settings.userId, m.stamp, m.subject, m.toName,
                                                             m.toAddress, settings.returnUrl);
    QStringList ids;  // digits@domain, a valid msg-id; "cid:" takes it as it stands
    const QString domain = idDomain(m);
    for (qsizetype i = 0; i < pictures.size(); ++i)
        ids << basSenderTools::MakeContentId(static_cast<int>(i), now) + u'@' + domain;
    // Each URL naming a picture becomes its cid:. What names another file was put there by the merge (address
    // data, a substitution): never read, and its path is no one's business outside this machine.
    QString merged;
    QString foreign;
    QHash<QString, QString> canonicalOf;
    const htmlurls::Replace embed = [&](const QString& url) -> std::optional<QString> {
        const basSenderTools::FileUrl file = basSenderTools::FileOf(url);
        if (file.place == basSenderTools::FileUrl::Place::None) return std::nullopt;
        if (file.place == basSenderTools::FileUrl::Place::Here) {
            // A page names its pictures many times over: each name is looked up once.
            auto known = canonicalOf.constFind(file.path);
            if (known == canonicalOf.constEnd())
                known = canonicalOf.insert(file.path, QFileInfo(file.path).canonicalFilePath());
            const QString& canonical = *known;
            for (qsizetype i = 0; i < pictures.size(); ++i)
                if (!canonical.isEmpty() && pictures.at(i).file == canonical) return u"cid:"_s + ids.at(i);
            if (merged.isEmpty()) merged = file.path;
        } else if (foreign.isEmpty()) {
            foreign = url;
        }
        return std::nullopt;
    };
    std::optional<htmlurls::Rewritten> embedded;
    try {
        if (content && m.htmlReplacements) {
            const Replacements filled = basSenderTools::EnqPlaceholders(settings.userId, m.stamp, m.subject, m.toName,
                                                                        m.toAddress, settings.returnUrl);
            if (const auto changes = content->changesTo(html, *m.htmlReplacements, filled))
                embedded = content->page().rewriteChanged(*changes, embed, whileWaiting, stopped);
        }
        if (!embedded) {
            merged.clear();
            foreign.clear();
            htmlurls::Bound bound;
            bound.whileWaiting = whileWaiting;
            bound.stopped = stopped;
            embedded = htmlurls::rewrite(html, embed, bound);
        }
    } catch (const htmlurls::TooComplex& e) {
        throw mail::Error(mail::errors::LocalFileError, e.why(), false);
    } catch (const htmlurls::Stopped&) {
        throw mail::Error(mail::errors::Aborted, u"中止しました"_s, false);
    }
    if (!embedded->unplaced.isEmpty())
        throw mail::Error(mail::errors::LocalFileError,
                          u"ファイルを埋め込めません: %1 (HTMLのこの場所は書き換えられません)"_s.arg(embedded->unplaced.first()),
                          false);
    if (!foreign.isEmpty()) throw elsewhere(foreign);
    if (!merged.isEmpty())
        throw mail::Error(mail::errors::LocalFileError,
                          u"ファイルを読み込めません: %1 (差し込みで入ったファイルは送りません)"_s.arg(merged), false);

    // The merge leaves out the text's last line break; the part keeps the content's, in a multipart mail as
    // well, where the line break before the boundary is the boundary's.
    QString body = std::move(embedded->html);
    if ((m.contentHtml.endsWith(u'\n') || m.contentHtml.endsWith(u'\r')) && !body.endsWith(u'\n')) body += kCrLf;
    Entity htmlPart{kHtmlType, {{"Content-Transfer-Encoding", "quoted-printable"}},
                    mail::mime::quotedPrintable(text::toCp932Html(body)), {}};
    if (m.text.isEmpty() && pictures.isEmpty()) return finish(m, headers, htmlPart, now);

    Entity root{"multipart/alternative", {}, {}, {}};
    if (!m.text.isEmpty())
        root.parts << mail::mime::plainTextEntity(m.textSig.isEmpty() ? m.text
                                                                      : QString(m.text + kCrLf + kCrLf + m.textSig));
    if (pictures.isEmpty()) {
        root.parts << htmlPart;
    } else {
        // Pictures beside the HTML in multipart/related, so that mail programs resolve "cid:" and show them inline.
        Entity related{"multipart/related; type=\"text/html\"", {}, {}, {htmlPart}};
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            Entity image = fileEntityOf(pictures.at(i).file, pictures.at(i).bytes, {}, true);
            image.headers.prepend(Header{"Content-ID", "<" + ids.at(i).toLatin1() + ">"});
            related.parts << image;
        }
        root.parts << related;
    }
    return finish(m, headers, root, now);
}

Built BuildTextMail(const OneMail& row, const QList<AttachedFile>& attachments, const QDateTime& now) {
    const OneMail m = withoutNul(row);
    const QList<Header> headers = addressHeaders(m);
    const QString body = m.textSig.isEmpty() ? QString(m.text + kCrLf) : QString(m.text + kCrLf + kCrLf + m.textSig);
    const Entity text = mail::mime::plainTextEntity(body);
    if (m.attachNo <= 0) return finish(m, headers, text, now);

    Entity root{"multipart/mixed", {}, {}, {text}};
    for (const AttachedFile& file : attachments)
        root.parts << fileEntityOf(file.path, file.bytes, "charset=\"Shift_Jis\"", false);
    return finish(m, headers, root, now);
}

}  // namespace mailmessage
