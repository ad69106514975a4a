#pragma once

#include "lm_dispatch/MailMessage.h"
#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

class QWidget;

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
};

// Builds the log row's message and hands it to the SMTP server. True when the server took it; otherwise
// lastDetailCode holds the failure's number, a message box (over parent) shows its description, and the
// result is false. lastDetailCode is "0" first.
LM_DISPATCH_EXPORT bool SendOneMail(MailLinks& links, const mailmessage::OneMail& message, QString& lastDetailCode,
                                    QWidget* parent = nullptr);

// The steps of SendOneMail, for a run that builds the next message while this one travels.
// The message as it will be sent (reads the attachments and SETENV). Throws mail::Error.
LM_DISPATCH_EXPORT mailmessage::Built BuildOneMail(MailLinks& links, const mailmessage::OneMail& message);
// Hands it to the server, connecting again once when the connection dropped. Touches links.smtp and
// links.mayReconnect only. Throws mail::Error.
LM_DISPATCH_EXPORT void TransmitOneMail(MailLinks& links, const mailmessage::Built& built);
// What a failure thrown by those leaves: its number in lastDetailCode and a message box over parent.
// Always false. Call from inside a catch block.
LM_DISPATCH_EXPORT bool ReportFailure(QString& lastDetailCode, QWidget* parent);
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

}  // namespace basSenderTools
