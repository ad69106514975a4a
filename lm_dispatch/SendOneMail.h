#pragma once

#include "MailMessage.h"
#include "lm_dispatch_export.h"

#include <QString>

class QWidget;

namespace db {
class Connection;
}
namespace mail {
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

// The files of an attachment group, in order (AddAttachments).
LM_DISPATCH_EXPORT QStringList AttachmentFiles(db::Connection& addrConn, int attachNo);

}  // namespace basSenderTools
