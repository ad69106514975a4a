#include "lm_dispatch/frmExecutingMail.h"

#include "addressbook/AccountSecret.h"
#include "addressbook/DebugLog.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "addressbook/basSqlContent.h"
#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lm_dispatch/Courier.h"
#include "lm_dispatch/EngineState.h"
#include "lm_dispatch/PendingResults.h"
#include "lm_dispatch/PopLoginPolicy.h"
#include "lm_dispatch/SendOneMail.h"
#include "lm_dispatch/frmPasswd.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"
#include "platform/mail/MailError.h"
#include "platform/mail/PopSession.h"
#include "platform/mail/SenderAddress.h"
#include "platform/mail/SmtpSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kNoServer = u"メールサーバへ接続出来ませんでした"_s;
const QString kWaitingForBook =
    u"データベースが他で使用中のため送信結果を書き込めません。書き込めるまで待っています（中止で保存して終了）"_s;
const QString kResultsKept = u"送信結果を書き込めなかったため、次にこのデータベースを開いたときに書き込みます"_s;
constexpr int kReplyTimeoutMs = 10000;
// A stop waits this long for a message in flight to end by itself before it is cut off.
constexpr qint64 kStopGraceMs = 500;
// The result write waits this long for another program's lock before the window is served again.
constexpr int kWriteWaitMs = 200;
// A merge that failed is not sent: its row fails with the general error number.
const QString kMergeFailedCode = u"11100"_s;

QString traceFile(const QString& name) { return QFileInfo(debuglog::DebugLogPath()).dir().filePath(name); }

// The general date-and-time text of now, without "/", ":" and blanks.
QString runStamp() {
    QString s = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    s.remove(u'/').remove(u':').remove(u' ');
    return s;
}

}  // namespace

struct frmExecutingMail::RunState {
    int contentNo = 0;
    int accountNo = 0;
    QString subject;
    QString textContent;
    QString htmlContent;
    int attachNo = 0;
    int rowCount = 0;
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
};

frmExecutingMail::frmExecutingMail(QWidget* parent) : QDialog(parent), state_(std::make_unique<RunState>()) {
    setObjectName(u"frmExecutingMail"_s);
    setWindowTitle(u"メール送信中..."_s);
    messageLabel = forms::named(new QLabel(this), u"messageLabel"_s);
    progressBar = forms::named(new QProgressBar(this), u"progressBar"_s);
    stopButton = forms::named(new QPushButton(u"中止(&C)"_s, this), u"stopButton"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageLabel);
    layout->addWidget(progressBar);
    layout->addWidget(stopButton, 0, Qt::AlignRight);
    resize(400, 110);

    runTimer = new forms::OneShotTimer(this);
    runTimer->setObjectName(u"runTimer"_s);
    connect(runTimer, &forms::OneShotTimer::timeout, this, &frmExecutingMail::run);
    connect(stopButton, &QPushButton::clicked, this, [this] { stopRequest_ = true; });
}

frmExecutingMail::~frmExecutingMail() = default;

void frmExecutingMail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_) start();
}

// The run closes the window itself; closing it by its frame counts as the stop button.
void frmExecutingMail::reject() {
    if (runTimer->isEnabled() || !started_) {
        runTimer->setEnabled(false);
        QDialog::reject();
        return;
    }
    stopRequest_ = true;
}

void frmExecutingMail::start() {
    started_ = true;
    stopRequest_ = false;
    shownAt_.invalidate();
    initProc();
    runTimer->setInterval(1000);
    runTimer->setEnabled(true);
}

// Every step that fails leaves its values empty.
void frmExecutingMail::initProc() {
    RunState& s = *state_;
    s = RunState();
    if (!engine::connected()) return;
    db::Connection& addr = *engine::AddrConn;
    try {
        db::Recordset job;
        if (basSqlSendbox::OpenSendbox(addr, job, new_sendbox_no)) {
            s.contentNo = basCommon::GetFieldText(job, u"CONTENT_NO"_s).toInt();
            s.accountNo = basCommon::GetFieldText(job, u"ACCOUNT_NO"_s).toInt();
            s.subject = basCommon::GetFieldText(job, u"SUBJECT"_s);
        }
    } catch (const std::exception&) {
    }
    try {
        db::Recordset content;
        if (basSqlContent::OpenContent(addr, content, s.contentNo)) {
            s.textContent = basCommon::GetFieldText(content, u"TEXT_CONTENT"_s);
            s.htmlContent = basCommon::GetFieldText(content, u"HTML_CONTENT"_s);
            s.attachNo = basCommon::GetFieldText(content, u"ATTACH_NO"_s).toInt();
        }
    } catch (const std::exception&) {
    }
    try {
        db::Recordset rows;
        s.rowCount = basSqlSendlog::OpenSendlogToSend(addr, rows, new_sendbox_no);
    } catch (const std::exception&) {
    }
    try {
        db::Recordset account;
        if (engine::BaseConn && basSqlAccount::OpenAccount(*engine::BaseConn, account, s.accountNo)) {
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
    progressBar->setRange(0, std::max(s.rowCount, 1));
    progressBar->setValue(0);
}

bool frmExecutingMail::popLogin(QString& failure) {
    RunState& s = *state_;
    failure = kNoServer;
    if (!s.secretError.isEmpty()) {
        failure += u'\n' + s.secretError;
        return false;
    }
    try {
        if (!s.popPort) return false;
        QString user = s.userId;
        QString password = s.password;
        if (user.isEmpty() || password.isEmpty()) {
            // What is typed serves this login only; the account keeps its values.
            frmPasswd ask(this);
            ask.userid = user;
            ask.passwd = password;
            forms::execModal(&ask);
            user = ask.userid;
            password = ask.passwd;
        }
        mail::PopSession pop;
        pop.setTrace(traceFile(u"pop_debug.txt"_s));
        pop.setPlainPasswordPolicy(poplogin::plainPasswordPolicy());
        Courier courier;
        travel(courier, pop, [&] {
            pop.login(s.popHost, user, password, *s.popPort);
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

// Runs the exchange on the courier while the window goes on painting and taking clicks; a stop cuts it
// off once it has had a moment to end by itself.
void frmExecutingMail::travel(Courier& courier, mail::Session& session, std::function<void()> exchange) {
    courier.start(std::move(exchange));
    waitForCourier(courier, session);
}

void frmExecutingMail::waitForCourier(Courier& courier, mail::Session& session) {
    using namespace std::chrono_literals;
    QElapsedTimer sinceStop;
    bool cut = false;
    while (!courier.waitFor(20ms)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!stopRequest_ || cut) continue;
        if (!sinceStop.isValid()) sinceStop.start();
        if (sinceStop.elapsed() >= kStopGraceMs) {
            session.abort();
            cut = true;
        }
    }
}

void frmExecutingMail::run() {
    RunState& s = *state_;
    s.stamp = runStamp();
    // One sender for every message: a list or a malformed address fails the run before any login.
    try {
        mail::checkSenderAddress(s.mailAddress);
    } catch (const mail::Error& e) {
        forms::msgBox(this, e.description());
        finish(true);
        return;
    }
    QString popFailure;
    if (s.usePop && !popLogin(popFailure)) {
        if (stopRequest_) {
            finish(false);
            return;
        }
        forms::msgBox(this, popFailure);
        finish(true);
        return;
    }
    messageLabel->setText(u"%1へ接続しています"_s.arg(s.smtpHost));
    // Every way out of here closes the session with it.
    mail::SmtpSession smtp;
    try {
        if (!s.smtpPort) {
            forms::msgBox(this, kNoServer);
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
        forms::msgBox(this, kNoServer);
        finish(true);
        return;
    }
    try {
        sendRows(smtp);
    } catch (const std::exception& e) {
        smtp.close();
        forms::msgBox(this, QString::fromUtf8(e.what()));
        finish(true);
        return;
    }
    smtp.close();
    finish(!stopRequest_);
}

// One log row to send, as read at the start of the run.
struct frmExecutingMail::LogRow {
    int addressNo = 0;
    QString toName;
    QString toAddress;
};

// One log row, merged and built, waiting for its turn.
struct frmExecutingMail::PreparedRow {
    int addressNo = 0;
    QString toName;
    QString detailCode;                       // its result when it is not sent
    std::optional<mailmessage::Built> built;  // the message to send
    std::exception_ptr buildError;            // shown and recorded in its turn
};

frmExecutingMail::PreparedRow frmExecutingMail::prepareRow(const LogRow& logRow, basSenderTools::MailLinks& links) {
    RunState& s = *state_;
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
        if (!replacelib) replacelib = std::make_unique<ReplaceText>();
        if (!s.textContent.isEmpty()) {
            m.text = replacelib->lm_merge_Text(engine::AddrConnString, row.addressNo, s.textContent);
            mergeFailed = replacelib->mergeFailed();
        }
        if (!s.htmlContent.isEmpty()) {
            m.html = replacelib->lm_merge_Html(engine::AddrConnString, row.addressNo, s.htmlContent);
            mergeFailed = mergeFailed || replacelib->mergeFailed();
        }
    }
    if (mergeFailed) {
        row.detailCode = kMergeFailedCode;
    } else if (m.toAddress.isEmpty()) {
        row.detailCode = u"12021"_s;
    } else {
        try {
            row.built = basSenderTools::BuildOneMail(links, m);
        } catch (const std::exception&) {
            row.buildError = std::current_exception();
        }
    }
    return row;
}

// The rows are read at once: a read left open for the whole run would keep the book's snapshot and could
// keep the results from being written after another program wrote to it.
std::vector<frmExecutingMail::LogRow> frmExecutingMail::rowsToSend() {
    std::vector<LogRow> out;
    db::Recordset rows;
    basSqlSendlog::OpenSendlogToSend(*engine::AddrConn, rows, new_sendbox_no);
    for (; !rows.eof(); rows.moveNext())
        out.push_back({basCommon::GetFieldText(rows, u"ADDRESS_NO"_s).toInt(), basCommon::GetFieldText(rows, u"TO_NAME"_s),
                       basCommon::GetFieldText(rows, u"TO_ADDRESS"_s)});
    return out;
}

void frmExecutingMail::sendRows(mail::SmtpSession& smtp) {
    db::Connection& addr = *engine::AddrConn;
    const std::vector<LogRow> logRows = rowsToSend();
    basSenderTools::MailLinks links{addr, *engine::BaseConn, smtp};
    links.mayReconnect = true;
    // Gone before links: its destructor waits for a message still travelling.
    Courier courier;
    if (logRows.empty()) return;
    QCoreApplication::processEvents();
    std::optional<PreparedRow> row = prepareRow(logRows.front(), links);
    for (size_t counted = 1; row; ++counted) {
        showProgress(static_cast<int>(counted), row->toName);
        if (row->built)
            courier.start([&links, &built = *row->built] { basSenderTools::TransmitOneMail(links, built); });

        // The next row meanwhile; what fails there waits until this row's result is recorded.
        std::optional<PreparedRow> next;
        std::exception_ptr nextError;
        try {
            QCoreApplication::processEvents();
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
        } catch (const mail::Error& e) {
            // Cut off by the stop: the row stays unsent and goes with the next retry.
            cutOff = e.number() == mail::errors::Aborted && stopRequest_;
            if (!cutOff) basSenderTools::ReportFailure(code, this);
        } catch (const std::exception&) {
            basSenderTools::ReportFailure(code, this);
        }
        engine::LastDetailCode = code;
        // Written (and committed) before the next message leaves, so a crash loses no recorded result.
        if (!cutOff && !recordResult(row->addressNo, sent ? u"0"_s : u"1"_s)) return;
        if (stopRequest_) return;
        if (nextError) std::rethrow_exception(nextError);
        row = std::move(next);
    }
}

// The row's result, waiting (the window served, stop possible) while another program holds the book.
// When it cannot be written, it is kept for the book's next opening; false then, and the run ends.
bool frmExecutingMail::recordResult(int addressNo, const QString& status) {
    db::Connection& addr = *engine::AddrConn;
    const QString shown = messageLabel->text();
    bool waited = false;
    for (;;) {
        try {
            addr.setBusyTimeout(kWriteWaitMs);
            basSqlSendlog::UpdateSendlogMailStatus(addr, new_sendbox_no, addressNo, status, engine::LastDetailCode);
            addr.setBusyTimeout(5000);
            if (waited) messageLabel->setText(shown);
            return true;
        } catch (const db::Error& e) {
            addr.setBusyTimeout(5000);
            if (e.cause() == db::Error::Cause::Locked && !stopRequest_) {
                if (!waited) messageLabel->setText(kWaitingForBook);
                waited = true;
                QCoreApplication::processEvents(QEventLoop::AllEvents, kWriteWaitMs);
                continue;
            }
            const bool kept = pendingresults::Keep(addr.dataSource(), new_sendbox_no, addressNo, status,
                                                   engine::LastDetailCode);
            forms::msgBox(this, kept ? kResultsKept : e.message());
            stopRequest_ = true;  // nothing more leaves before its result can be written
            return false;
        }
    }
}

// A few times a second and for the last row: painting the name and the bar for every row costs more
// than sending the row.
void frmExecutingMail::showProgress(int counted, const QString& toName) {
    constexpr qint64 kEveryMs = 100;
    if (shownAt_.isValid() && shownAt_.elapsed() < kEveryMs && counted < progressBar->maximum()) return;
    shownAt_.start();
    messageLabel->setText(toName);
    progressBar->setValue(std::min(counted, progressBar->maximum()));
}

// A stopped run leaves ERR_COUNT as it was.
void frmExecutingMail::finish(bool recount) {
    if (recount && engine::connected()) {
        try {
            basSqlSendbox::UpdateSendboxErrCount(*engine::AddrConn, new_sendbox_no);
        } catch (const std::exception& e) {
            forms::msgBox(this, QString::fromUtf8(e.what()));
        }
    }
    replacelib.reset();
    done(QDialog::Accepted);
}
