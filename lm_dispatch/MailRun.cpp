#include "lm_dispatch/MailRun.h"

#include "addressbook/AccountSecret.h"
#include "addressbook/DebugLog.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/Courier.h"
#include "lm_dispatch/JobClaim.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/PopLoginPolicy.h"
#include "lm_dispatch/SendOneMail.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Application.h"
#include "platform/mail/ErrorNumbers.h"
#include "platform/mail/MailError.h"
#include "platform/mail/PopSession.h"
#include "platform/mail/SenderAddress.h"
#include "platform/mail/SmtpSession.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kNoServer = u"メールサーバへ接続出来ませんでした"_s;
const QString kWaitingForBook =
    u"データベースが他で使用中のため送信結果を書き込めません。書き込めるまで待っています（中止で保存して終了）"_s;
constexpr int kReplyTimeoutMs = 10000;
// A stop waits this long for a message in flight to end by itself before it is cut off.
constexpr qint64 kStopGraceMs = 500;
// The result write waits this long for another program's lock before the window is served again.
constexpr int kWriteWaitMs = 200;
constexpr int kBusyTimeoutMs = 5000;
// How long the run waits on the courier before it serves events again.
constexpr auto kCourierPoll = std::chrono::milliseconds(20);

QString traceFile(const QString& name) { return QFileInfo(debuglog::DebugLogPath()).dir().filePath(name); }

// The general date-and-time text of now, without "/", ":" and blanks.
QString runStamp() {
    QString s = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    s.remove(u'/').remove(u':').remove(u' ');
    return s;
}

}  // namespace

// One log row to send, as read at the start of the run.
struct MailRun::LogRow {
    int addressNo = 0;
    QString toName;
    QString toAddress;
};

// What load() reads.
struct MailRun::Job {
    int contentNo = 0;
    int accountNo = 0;
    QString subject;
    QString textContent;
    QString htmlContent;
    int attachNo = 0;
    std::vector<LogRow> rows;  // the rows still to be sent, read once for the count and the run
    QString smtpHost;
    std::optional<int> smtpPort;
    QString sender;
    QString mailAddress;
    QString popHost;
    std::optional<int> popPort;
    QString userId;
    QString password;
    QString textSig;
    bool usePop = false;
    QString stamp;
    QString secretError;  // why the stored POP password could not be read
    // The attachment files or the HTML's pictures, read once when the run starts, so that every row carries
    // the same bytes.
    std::optional<basSenderTools::MailLinks::Attachments> attachments;
    std::optional<QList<mailmessage::Picture>> pictures;
    std::shared_ptr<const mailmessage::HtmlContent> html;  // read with the pictures
};

// One log row, merged and built, waiting for its turn.
struct MailRun::PreparedRow {
    int addressNo = 0;
    QString toName;
    QString detailCode;                       // its result when it is not sent
    std::optional<mailmessage::Built> built;  // the message to send
    std::exception_ptr buildError;            // shown and recorded in its turn
};

MailRun::MailRun(db::Connection& book, db::Connection& base, int sendboxNo, Callbacks callbacks)
    : book_(book),
      base_(base),
      sendboxNo_(sendboxNo),
      callbacks_(std::move(callbacks)),
      job_(std::make_unique<Job>()) {}

MailRun::~MailRun() = default;

int MailRun::rowCount() const { return static_cast<int>(job_->rows.size()); }

void MailRun::serve(int maxMs) {
    if (callbacks_.serve) callbacks_.serve(maxMs);
}

void MailRun::show(const QString& text) {
    if (callbacks_.status) callbacks_.status(text);
}

void MailRun::tell(const QString& text) {
    if (callbacks_.message) callbacks_.message(text);
}

// Every step that fails leaves its values empty.
void MailRun::load() {
    Job& s = *job_;
    s = Job();
    if (!book_.isOpen()) return;
    try {
        db::Recordset job;
        if (basSqlSendbox::OpenSendbox(book_, job, sendboxNo_)) {
            s.contentNo = basCommon::GetFieldText(job, u"CONTENT_NO"_s).toInt();
            s.accountNo = basCommon::GetFieldText(job, u"ACCOUNT_NO"_s).toInt();
            s.subject = basCommon::GetFieldText(job, u"SUBJECT"_s);
        }
    } catch (const std::exception&) {
    }
    try {
        db::Recordset content;
        if (basSqlContent::OpenContent(book_, content, s.contentNo)) {
            s.textContent = basCommon::GetFieldText(content, u"TEXT_CONTENT"_s);
            s.htmlContent = basCommon::GetFieldText(content, u"HTML_CONTENT"_s);
            s.attachNo = basCommon::GetFieldText(content, u"ATTACH_NO"_s).toInt();
        }
    } catch (const std::exception&) {
    }
    try {
        s.rows = rowsToSend();
    } catch (const std::exception&) {
    }
    try {
        db::Recordset account;
        if (basSqlAccount::OpenAccount(base_, account, s.accountNo)) {
            s.smtpHost = basCommon::GetFieldText(account, u"SMTP_HOST"_s);
            s.smtpPort = basSqlAccount::SmtpPort(account);
            s.sender = basCommon::GetFieldText(account, u"SENDER"_s);
            s.mailAddress = basCommon::GetFieldText(account, u"MAIL_ADDRESS"_s);
            s.popHost = basCommon::GetFieldText(account, u"POP_HOST"_s);
            s.popPort = basSqlAccount::PopPort(account);
            s.userId = basCommon::GetFieldText(account, u"USERID"_s);
            s.textSig = basCommon::GetFieldText(account, u"TEXT_SIG"_s);
            try {
                s.password = accountsecret::Password(account);
            } catch (const std::exception& e) {
                // A key file refused (others may read it, a link): the login says why, naming it.
                s.secretError = QString::fromUtf8(e.what());
            }
        }
    } catch (const std::exception&) {
    }
    s.usePop = !s.popHost.isEmpty();
}

// Only a text mail carries its content's attachments, only an HTML mail its pictures. A file that cannot be
// read would fail every row with a message each: it fails the run once, before anything is sent, and the
// rows wait for a retry. A stop while the content is read ends the run at once, saying nothing.
bool MailRun::readFiles() {
    Job& s = *job_;
    if (s.rows.empty()) return true;
    if (!s.htmlContent.isEmpty()) {
        try {
            // Read once for the run, the window served meanwhile; each address's copy is rewritten from it.
            htmlurls::Bound bound;
            bound.whileWaiting = [this] { serve(); };
            bound.stopped = [this] { return stopRequest_.load(); };
            s.html = std::make_shared<const mailmessage::HtmlContent>(s.htmlContent, bound);
            s.pictures = mailmessage::ReadPictures(*s.html);
            return true;
        } catch (const htmlurls::Stopped&) {
            return false;
        } catch (const std::exception&) {
            tell(u"HTMLの画像を読み込めないため、送信しませんでした。\n"_s + basSenderTools::CurrentFailure().text);
            return false;
        }
    }
    if (s.attachNo <= 0) return true;
    try {
        s.attachments = basSenderTools::ReadAttachmentGroup(book_, s.attachNo);
        return true;
    } catch (const std::exception&) {
        tell(u"添付ファイルを読み込めないため、送信しませんでした。\n"_s + basSenderTools::CurrentFailure().text);
        return false;
    }
}

bool MailRun::popLogin(QString& failure) {
    Job& s = *job_;
    failure = kNoServer;
    if (!s.secretError.isEmpty()) {
        failure += u'\n' + s.secretError;
        return false;
    }
    try {
        if (!s.popPort) return false;
        Login login{s.userId, s.password};
        // What is typed serves this login only; the account keeps its values.
        if ((login.user.isEmpty() || login.password.isEmpty()) && callbacks_.askLogin) login = callbacks_.askLogin(login);
        mail::PopSession pop;
        pop.setTrace(traceFile(u"pop_debug.txt"_s));
        pop.setPlainPasswordPolicy(poplogin::plainPasswordPolicy());
        Courier courier;
        travel(courier, pop, [&] {
            pop.login(s.popHost, login.user, login.password, *s.popPort);
            pop.logout();
        });
        return true;
    } catch (const mail::Error& e) {
        // Why, under the general line: a refusal of ours says which setting or value to change.
        const QString why = basSenderTools::FailureText(e);
        if (!why.isEmpty()) failure += u'\n' + why;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs the exchange on the courier while events are served; a stop cuts it off once it has had a moment
// to end by itself.
void MailRun::travel(Courier& courier, mail::Session& session, std::function<void()> exchange) {
    courier.start(std::move(exchange));
    waitForCourier(courier, session);
}

void MailRun::waitForCourier(Courier& courier, mail::Session& session) {
    QElapsedTimer sinceStop;
    bool cut = false;
    while (!courier.waitFor(kCourierPoll)) {
        serve(static_cast<int>(kCourierPoll.count()));
        if (!stopRequest_ || cut) continue;
        if (!sinceStop.isValid()) sinceStop.start();
        if (sinceStop.elapsed() >= kStopGraceMs) {
            session.abort();
            cut = true;
        }
    }
}

void MailRun::run() {
    // A logout or shutdown stops the run as 中止 does, and the program ends once its last result is recorded.
    const forms::UnfinishedWork unfinished([this] { stop(); });
    Job& s = *job_;
    // Another run of this job going on in this program would send every row a second time.
    const JobClaim claim(book_, sendboxNo_);
    if (!claim.held()) {
        tell(JobClaim::beingSentText());
        return;
    }
    // A result kept for the book goes in first; a row whose result the book still does not take may have
    // gone, and is not sent again.
    QString notice;
    const std::optional<pendingresults::Held> held = pendingresults::HeldBack(book_, sendboxNo_, &notice);
    if (!held) {
        tell(notice);
        return;
    }
    // Read again now that the job is this run's: a run that ended since load() may have sent some. Rows
    // that cannot be read again are not sent from the older list.
    try {
        s.rows = rowsToSend();
    } catch (const std::exception& e) {
        tell(QString::fromUtf8(e.what()));
        return;
    }
    if (const QString left = held->leaveOut(s.rows); !left.isEmpty()) tell(left);
    s.stamp = runStamp();
    // Every row logs a few lines: the log is opened once for the run, each row still written at once.
    const debuglog::KeepOpen keepLog;
    // One sender for every message: a list or a malformed address fails the run before any login.
    try {
        mail::checkSenderAddress(s.mailAddress);
    } catch (const mail::Error& e) {
        tell(e.description());
        finish(true);
        return;
    }
    if (!readFiles()) {
        finish(!stopRequest_);
        return;
    }
    QString popFailure;
    if (s.usePop && !popLogin(popFailure)) {
        if (stopRequest_) {
            finish(false);
            return;
        }
        tell(popFailure);
        finish(true);
        return;
    }
    show(u"%1へ接続しています"_s.arg(s.smtpHost));
    // Every way out of here closes the session with it.
    mail::SmtpSession smtp;
    try {
        if (!s.smtpPort) {
            tell(kNoServer);
            finish(true);
            return;
        }
        smtp.setTrace(traceFile(u"smtp_debug.txt"_s));
        smtp.setReplyTimeout(kReplyTimeoutMs);
        Courier courier;
        travel(courier, smtp, [&] { smtp.connect(s.smtpHost, *s.smtpPort); });
    } catch (const std::exception&) {
        if (stopRequest_) {
            finish(false);
            return;
        }
        tell(kNoServer);
        finish(true);
        return;
    }
    try {
        sendRows(smtp);
    } catch (const std::exception& e) {
        smtp.close();
        tell(QString::fromUtf8(e.what()));
        finish(true);
        return;
    }
    smtp.close();
    finish(!stopRequest_);
}

MailRun::PreparedRow MailRun::prepareRow(const LogRow& logRow, basSenderTools::MailLinks& links) {
    const Job& s = *job_;
    PreparedRow row;
    row.addressNo = logRow.addressNo;
    mailmessage::OneMail m;
    m.stamp = s.stamp;
    m.senderName = s.sender;
    m.senderAddress = s.mailAddress;
    m.subject = s.subject;
    m.toName = logRow.toName;
    m.toAddress = logRow.toAddress;
    m.contentHtml = s.htmlContent;
    m.attachNo = s.attachNo;
    m.textSig = s.textSig;
    row.toName = m.toName;

    bool mergeFailed = false;
    if (!s.textContent.isEmpty() || !s.htmlContent.isEmpty()) {
        std::unique_ptr<ReplaceText>& merger = *merger_;
        if (!merger) merger = std::make_unique<ReplaceText>();
        if (!s.textContent.isEmpty()) {
            m.text = merger->lm_merge_Text(book_, row.addressNo, s.textContent);
            mergeFailed = merger->mergeFailed();
        }
        if (!s.htmlContent.isEmpty()) {
            m.html = merger->lm_merge_Html(book_, row.addressNo, s.htmlContent);
            mergeFailed = mergeFailed || merger->mergeFailed();
            m.htmlReplacements = merger->lastReplacements();
        }
    }
    if (mergeFailed) {
        // A merge that failed is not sent: its row fails with the general error number.
        row.detailCode = QString::number(mail::errors::GeneralError);
    } else if (m.toAddress.isEmpty()) {
        row.detailCode = QString::number(mail::errors::BadAddress);
    } else {
        try {
            row.built = basSenderTools::BuildOneMail(links, m);
        } catch (const std::exception&) {
            row.buildError = std::current_exception();
        }
    }
    return row;
}

// The rows are read at once when the job is loaded: a read left open for the whole run would keep the
// book's snapshot and let its write-ahead log grow with every result.
std::vector<MailRun::LogRow> MailRun::rowsToSend() {
    std::vector<LogRow> out;
    db::Recordset rows;
    basSqlSendlog::OpenSendlogToSend(book_, rows, sendboxNo_);
    for (; !rows.eof(); rows.moveNext())
        out.push_back({basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt(), basCommon::GetFieldText(rows, u"TO_NAME"_s),
                       basCommon::GetFieldText(rows, u"TO_ADDRESS"_s)});
    return out;
}

void MailRun::sendRows(mail::SmtpSession& smtp) {
    const std::vector<LogRow>& logRows = job_->rows;
    const int total = static_cast<int>(logRows.size());
    // A result write waits for another program's lock in short steps, serving events between them.
    book_.setBusyTimeout(kWriteWaitMs);
    const auto restoreBusyTimeout = qScopeGuard([this] { book_.setBusyTimeout(kBusyTimeoutMs); });
    basSenderTools::MailLinks links{book_, base_, smtp};
    links.mayReconnect = true;
    links.attachments = job_->attachments;
    links.pictures = job_->pictures;
    links.html = job_->html;
    links.serve = [this] { serve(); };
    links.stopped = [this] { return stopRequest_.load(); };
    // Gone before links: its destructor waits for a message still travelling.
    Courier courier;
    if (logRows.empty()) return;
    serve();
    std::optional<PreparedRow> row = prepareRow(logRows.front(), links);
    for (size_t counted = 1; row; ++counted) {
        if (callbacks_.progress) callbacks_.progress(static_cast<int>(counted), total, row->toName);
        if (row->built)
            courier.start([&links, &built = *row->built] { basSenderTools::TransmitOneMail(links, built); });

        // The next row meanwhile; what fails there waits until this row's result is recorded.
        std::optional<PreparedRow> next;
        std::exception_ptr nextError;
        try {
            serve();
            if (counted < logRows.size() && !stopRequest_) next = prepareRow(logRows[counted], links);
        } catch (...) {
            nextError = std::current_exception();
        }

        bool sent = false;
        bool cutOff = false;
        QString code = row->detailCode;
        try {
            if (row->built) waitForCourier(courier, smtp);
            if (row->buildError) std::rethrow_exception(row->buildError);
            sent = row->built.has_value();
            if (sent) code = u"0"_s;
        } catch (const std::exception& e) {
            // Cut off by the stop: the row stays unsent and goes with the next retry.
            const auto* failed = dynamic_cast<const mail::Error*>(&e);
            cutOff = stopRequest_ && failed && failed->number() == mail::errors::Aborted;
            // The files were read as the run started: a file refused now is one the merge put into the
            // HTML, a fault of the content that every later row may share. The run ends here, once; this
            // row and the rest stay for a retry.
            if (failed && failed->number() == mail::errors::LocalFileError)
                throw std::runtime_error(
                    QString(u"HTMLの画像を送れないため、送信を中止しました。\n"_s + basSenderTools::FailureText(*failed))
                        .toStdString());
            if (!cutOff) {
                const basSenderTools::Failure failure = basSenderTools::CurrentFailure();
                code = QString::number(failure.number);
                tell(failure.text);
            }
        }
        lastDetailCode_ = code;
        // Written (and committed) before the next message leaves, so a crash loses no recorded result.
        if (!cutOff && !recordResult(row->addressNo, sent ? u"0"_s : u"1"_s)) return;
        if (stopRequest_) return;
        if (nextError) std::rethrow_exception(nextError);
        row = std::move(next);
    }
}

// The row's result, waiting (events served, stop possible) while another program holds the book. When it
// cannot be written, it is kept for the book's next opening; false then, and the run ends.
bool MailRun::recordResult(int addressNo, const QString& status) {
    bool waited = false;
    for (;;) {
        try {
            basSqlSendlog::UpdateSendlogMailStatus(book_, sendboxNo_, addressNo, status, lastDetailCode_);
            if (waited) show(QString());
            return true;
        } catch (const db::Error& e) {
            if (e.cause() == db::Error::Cause::Locked && !stopRequest_) {
                if (!waited) show(kWaitingForBook);
                waited = true;
                serve(kWriteWaitMs);
                continue;
            }
            QString why;
            const bool kept = pendingresults::Keep(book_.dataSource(), sendboxNo_, addressNo, status, lastDetailCode_, &why);
            tell(kept ? pendingresults::KeptMessage() : pendingresults::NotKeptMessage(e.message(), why));
            stopRequest_ = true;  // nothing more leaves before its result can be written
            return false;
        }
    }
}

// A stopped run leaves ERR_COUNT as it was.
void MailRun::finish(bool recount) {
    if (recount && book_.isOpen()) {
        try {
            basSqlSendbox::UpdateSendboxErrCount(book_, sendboxNo_);
        } catch (const std::exception& e) {
            tell(QString::fromUtf8(e.what()));
        }
    }
    merger_->reset();
}
