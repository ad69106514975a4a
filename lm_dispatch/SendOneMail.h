#pragma once

#include "lm_dispatch/HtmlContent.h"
#include "lm_dispatch/MailMessage.h"
#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
}
namespace mail {
class Error;
class SmtpSession;
}

namespace basSenderTools {

// What the mail run holds open for its messages.
struct MailLinks {
    db::Connection& addrConn;  // the book: ATTACH
    db::Connection& baseConn;  // base.mdb: SETENV
    mail::SmtpSession& smtp;   // connected
    // A dropped connection is connected again once and the message sent again; after a reconnect that
    // failed, no more tries.
    bool mayReconnect = false;
    // The files of an attachment group, read once: by the run before its first row (ReadAttachmentGroup),
    // else by the first text mail of the group.
    struct Attachments {
        int attachNo = 0;
        QList<mailmessage::AttachedFile> files;
    };
    std::optional<Attachments> attachments = std::nullopt;
    // The pictures of the content's HTML, read once by the run before its first row (ReadPictures); else
    // read for each HTML message.
    std::optional<QList<mailmessage::Picture>> pictures = std::nullopt;
    // The content's HTML as the run read it with its pictures: each message's HTML is rewritten from it.
    std::shared_ptr<const mailmessage::HtmlContent> html = nullptr;
    // Serves the run's window while a merged HTML that must be read whole is read; stopped, asked
    // meanwhile, calls that reading off (the message then fails as stopped, mail::errors::Aborted).
    std::function<void()> serve = nullptr;
    std::function<bool()> stopped = nullptr;
};

// Sending one log row's message, in steps, so that a run builds the next message while this one travels.
// The message as it will be sent (reads SETENV, and the attachments or pictures unless links holds them).
// Throws mail::Error.
LM_DISPATCH_EXPORT mailmessage::Built BuildOneMail(MailLinks& links, const mailmessage::OneMail& message);
// Hands it to the server, connecting again once when the connection dropped. Touches links.smtp and
// links.mayReconnect only. Throws mail::Error.
LM_DISPATCH_EXPORT void TransmitOneMail(MailLinks& links, const mailmessage::Built& built);
// The number and the text to show of the failure being handled. Call from inside a catch block.
struct Failure {
    int number;
    QString text;
};
LM_DISPATCH_EXPORT Failure CurrentFailure();

// What the user is shown for a mail failure: for a failed exchange with the server the Japanese text of its
// number, then the server's own line when it refused; otherwise its description.
LM_DISPATCH_EXPORT QString FailureText(const mail::Error& e);

// The files of an attachment group, in order (AddAttachments).
LM_DISPATCH_EXPORT QStringList AttachmentFiles(db::Connection& addrConn, int attachNo);
// Those files read. Throws mail::Error naming the first file that cannot be read.
LM_DISPATCH_EXPORT MailLinks::Attachments ReadAttachmentGroup(db::Connection& addrConn, int attachNo);

}  // namespace basSenderTools
