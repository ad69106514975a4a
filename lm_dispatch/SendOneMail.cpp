/*
 * Builds and hands over one mail message at a time for the run. BuildOneMail picks the HTML or
 * text form, reusing the pictures and attachment files held in MailLinks. TransmitOneMail sends
 * the built message and reconnects once on a dropped connection. FailureText and CurrentFailure
 * turn a caught failure into the number and text shown to the user.
 */
#include "lm_dispatch/SendOneMail.h"

#include "addressbook/SendResultText.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSetenv.h"
#include "lm_dispatch/basSqlAttach.h"
#include "platform/db/Connection.h"
#include "platform/mail/Mime.h"
#include "platform/mail/SmtpSession.h"

using namespace Qt::StringLiterals;

namespace basSenderTools {
namespace {

mailmessage::Questionnaire readQuestionnaire(db::Connection& base) {
    db::Recordset rows;
    // Without SETENV the questionnaire stays empty instead of failing the message.
    if (!basSqlSetenv::OpenSetenv(base, rows)) return {};
    return {basCommon::GetFieldText(rows, u"USERID"_s), basCommon::GetFieldText(rows, u"RETURN_URL"_s)};
}

}  // namespace

// Our own failures already say what went wrong in Japanese; libcurl's words are not for the user.
QString FailureText(const mail::Error& e) {
    const QString text = basCommon::SendErrorText(QString::number(e.number()));
    // Uses the error's own description when the failure is not of the server exchange, or when its
    // number has no text.
    if (!e.ofExchange() || text.isEmpty()) return e.description();
    return e.serverReply().isEmpty() ? text : text + u'\n' + e.serverReply();
}

QStringList AttachmentFiles(db::Connection& addrConn, int attachNo) {
    db::Recordset rows;
    if (!basSqlAttach::OpenAttach(addrConn, rows, attachNo))
        throw mail::Error(mail::errors::GeneralError, u"添付ファイルの一覧を読めません"_s, false);
    QStringList files;
    for (; !rows.eof(); rows.moveNext()) files << basCommon::GetFieldText(rows, u"FILENAME"_s);
    return files;
}

MailLinks::Attachments ReadAttachmentGroup(db::Connection& addrConn, int attachNo) {
    return {attachNo, mailmessage::ReadAttachments(AttachmentFiles(addrConn, attachNo))};
}

mailmessage::Built BuildOneMail(MailLinks& links, const mailmessage::OneMail& message) {
    if (!message.html.isEmpty()) {
        // Without pictures held by the run, each HTML message reads its pictures again from its
        // own content HTML.
        if (!links.pictures) return mailmessage::BuildHtmlMail(message, readQuestionnaire(links.baseConn),
                                                               mailmessage::ReadPictures(message.contentHtml));
        return mailmessage::BuildHtmlMail(message, readQuestionnaire(links.baseConn), *links.pictures,
                                          QDateTime::currentDateTime(), links.html.get(), links.serve, links.stopped);
    }
    if (message.attachNo <= 0) return mailmessage::BuildTextMail(message, {});
    // Reuses the held group only for the same attachNo. For example, with group 3 held, a message
    // of group 3 reads nothing, while a message of group 4 reads group 4 and replaces it.
    if (!links.attachments || links.attachments->attachNo != message.attachNo)
        links.attachments = ReadAttachmentGroup(links.addrConn, message.attachNo);
    return mailmessage::BuildTextMail(message, links.attachments->files);
}

void TransmitOneMail(MailLinks& links, const mailmessage::Built& built) {
    try {
        links.smtp.send(built.bytes, built.sender, {built.recipient});
    } catch (const mail::Error& e) {
        // A stop is no dropped connection: nothing is tried again.
        if (!e.connectionLost() || !links.mayReconnect || e.number() == mail::errors::Aborted) throw;
        // mayReconnect stays false if reconnect() throws, so no later drop is retried. If the
        // second send fails, that failure propagates with mayReconnect true again.
        links.mayReconnect = false;
        links.smtp.reconnect();
        links.mayReconnect = true;
        links.smtp.send(built.bytes, built.sender, {built.recipient});
    }
}

Failure CurrentFailure() {
    try {
        // Rethrows the exception being handled so it can be sorted by type. Called with no current
        // exception, throw calls std::terminate.
        throw;
    } catch (const mail::Error& e) {
        return {e.number(), FailureText(e)};
    } catch (const std::exception& e) {
        return {mail::errors::GeneralError, QString::fromUtf8(e.what())};
    }
}


}  // namespace basSenderTools
