#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// One log row's message, built as the mail run sends it.
namespace mailmessage {

// What a message is made of: the mail run's values for one log row.
struct OneMail {
    QString stamp;          // the run stamp (#%DIS_CODE#%)
    QString senderName;     // ACCOUNT.SENDER
    QString senderAddress;  // ACCOUNT.MAIL_ADDRESS
    QString subject;        // SENDBOX.SUBJECT
    QString toName;         // SENDLOG.TO_NAME (ends with a blank)
    QString toAddress;      // SENDLOG.TO_ADDRESS
    QString text;           // the merged text ("" when the content has none)
    QString html;           // the merged HTML ("" for a text mail)
    QString contentHtml;    // the content's HTML as stored, before merging: the only place pictures are found
    // What the merge wrote for each keyword token of the HTML (ReplaceText::lastReplacements); unknown: the
    // merged HTML is read whole.
    std::optional<QList<std::pair<QString, QString>>> htmlReplacements;
    int attachNo = 0;       // CONTENT.ATTACH_NO; attachments go with text mails only
    QString textSig;        // ACCOUNT.TEXT_SIG
};

// The settings row's questionnaire values.
struct Questionnaire {
    QString userId;     // SETENV.USERID
    QString returnUrl;  // SETENV.RETURN_URL
};

struct Built {
    QByteArray bytes;  // the message as it goes on the wire
    QString sender;    // envelope sender
    QString recipient;
};

// An attachment as read when the run starts: every message of the run carries these bytes.
struct AttachedFile {
    QString path;
    QByteArray bytes;
};

// Reads the files, in order, without waiting on any (namedfile::read). Throws mail::Error 11102 naming the
// first that cannot be read (missing, unreadable, no regular file: a FIFO, a device or a link to one, a file
// the process holds: the open book) or that takes the files past what a mail can carry (kMailBytes).
LM_DISPATCH_EXPORT QList<AttachedFile> ReadAttachments(const QStringList& paths);

// At most this many local images in one HTML message; one more fails it.
inline constexpr int kMaxImages = 100;

// A picture of an HTML mail as read when the run starts: every message of the run carries these bytes.
struct Picture {
    QString file;  // its canonical path: any name of it in the HTML is this picture
    QByteArray bytes;
};

class HtmlContent;

// Every local file the content's HTML (as stored) names as a URL a browser loads (basSenderTools::FileOf:
// an absolute path or a file: URL of this machine, however written), each file once, read in the order found
// by ReadAttachments' rules and against one budget. Throws mail::Error 11102 naming the first that cannot be
// read (missing, unreadable, no regular file, the open book, beyond kMailBytes alone or with the others), that
// is no image or that is no file of this machine (another host's file: URL, a Windows or UNC path), or when
// the page is beyond what is read (htmlurls::Bound); 11100 for a 101st.
LM_DISPATCH_EXPORT QList<Picture> ReadPictures(const HtmlContent& content);
LM_DISPATCH_EXPORT QList<Picture> ReadPictures(const QString& contentHtml);

// The HTML mail: text/html alone, or multipart/alternative of the text part (when there is text) and
// multipart/related of the HTML part and the pictures (when there are any). URLs of the merged HTML that
// name a picture become "cid:" references to its part. Throws mail::Error: 12021 for a recipient that is no
// address or a name with a line break, 11100 for another header with one, 11102 when the merged HTML still
// names a local file (one the merge put there) or names a picture where it cannot be rewritten in place (a tag
// the HTML's end cuts off), or a file that is not this machine's (another host's file: URL, a Windows or UNC
// path): no path goes out. With the content as the run read it (HtmlContent) and the merge's replacements,
// the merged HTML is rewritten from that reading; otherwise (or when the merge did more than replace) it is
// read whole, within htmlurls::Bound. Either is done on a thread of its own while whileWaiting runs when one
// is given; when stopped then says so, it is called off and the mail fails with mail::errors::Aborted.
LM_DISPATCH_EXPORT Built BuildHtmlMail(const OneMail& mail, const Questionnaire& settings, const QList<Picture>& pictures,
                                       const QDateTime& now = QDateTime::currentDateTime(),
                                       const HtmlContent* content = nullptr,
                                       const std::function<void()>& whileWaiting = {},
                                       const std::function<bool()>& stopped = {});
// The text mail: text/plain, or multipart/mixed of the text and the files given (in order) when the mail
// has an attachment group. Throws as BuildHtmlMail.
LM_DISPATCH_EXPORT Built BuildTextMail(const OneMail& mail, const QList<AttachedFile>& attachments,
                                       const QDateTime& now = QDateTime::currentDateTime());

}  // namespace mailmessage
