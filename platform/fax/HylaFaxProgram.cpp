#include "platform/fax/HylaFaxProgram.h"

#include "platform/fax/HylaFaxOutcome.h"

#include <QFile>
#include <QScopedValueRollback>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace fax {
namespace {

// Jobs asked after per poll: the oldest first, the rest at the next polls.
constexpr size_t kJobsPerPoll = 16;

}  // namespace

HylaFaxProgram::HylaFaxProgram(HylaFaxSettings settings) : settings_(std::move(settings)) {
    submit_.setTimeout(settings_.replyTimeoutMs);
    poll_.setTimeout(settings_.replyTimeoutMs);
    submit_.setWaitCheck([this] { return keepWaiting(); });
    poll_.setWaitCheck([this] { return keepWaiting(); });
    pollTimer_.setInterval(settings_.pollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, &HylaFaxProgram::poll);
}

HylaFaxProgram::~HylaFaxProgram() { close(); }

QString HylaFaxProgram::printerName() const { return u"HylaFAX %1:%2"_s.arg(settings_.host).arg(settings_.port); }

void HylaFaxProgram::open() {
    const QScopedValueRollback busy(busy_, true);
    closed_ = false;
    calledOff_.clear();
    password_ = settings_.password ? settings_.password() : QString();
    submit_.connectTo(settings_.host, settings_.port, settings_.user, password_);
    submit_.command(u"FORM PDF"_s);
    poll_.connectTo(settings_.host, settings_.port, settings_.user, password_);
}

// DDHHMM from now.
QString HylaFaxProgram::lastTime() const {
    const int m = std::clamp(settings_.killTimeMinutes, 1, 99 * 1440 + 1439);
    return u"%1%2%3"_s.arg(m / 1440, 2, 10, QChar(u'0')).arg(m % 1440 / 60, 2, 10, QChar(u'0')).arg(m % 60, 2, 10, QChar(u'0'));
}

int HylaFaxProgram::request(const Recipient& r) {
    const QScopedValueRollback busy(busy_, true);
    if (closed_) throw Error(Error::Kind::Connection, u"FAXサーバーとの接続は閉じられています"_s);
    const HylaFaxClient::Reply made = submit_.command(u"JNEW"_s);
    static const QRegularExpression jobId(uR"(jobid:\s*(\d+))"_s);
    bool ok = false;
    const int number = jobId.match(made.text).captured(1).toInt(&ok);
    if (!ok || number <= 0) throw Error(Error::Kind::Refused, made.text);
    created_ = number;
    // hfaxd notes when it wrote the new job by its clock; where the file's own stamp is later (fine stamps
    // on a new kernel, a coarse clock), it reads the job back from the file before every command and loses
    // each parameter set since. Resetting the job takes the file's stamp.
    submit_.command(u"JREST"_s);
    auto q = [](const QString& value) { return HylaFaxClient::quoted(value); };
    // A new job starts from the parameters of the session's last one: every parameter is set each time.
    const QString address = QString(sender_.address1 + u' ' + sender_.address2).trimmed();
    for (const QString& parameter : QStringList{
          u"FROMUSER "_s + q(settings_.user), u"LASTTIME "_s + lastTime(), u"MAXDIALS 1"_s, u"MAXTRIES 1"_s,
          u"SCHEDPRI 127"_s, u"NOTIFY \"none\""_s, u"VRES 196"_s, u"PAGEWIDTH 209"_s, u"PAGELENGTH 296"_s,
          u"DIALSTRING "_s + q(r.faxNumber), u"EXTERNAL "_s + q(r.faxNumber), u"TOUSER "_s + q(r.name + r.honorific), u"TOCOMPANY "_s + q(r.office),
          u"TOLOCATION "_s + q(r.section), u"TOVOICE "_s + q(r.phone), u"FROMCOMPANY "_s + q(sender_.office),
          u"FROMLOCATION "_s + q(address), u"FROMVOICE "_s + q(sender_.phone), u"JOBINFO "_s + q(r.tag)})
        submit_.command(u"JPARM "_s + parameter);
    return number;
}

void HylaFaxProgram::deliver(int requestNo, const QString& pdfPath) {
    const QScopedValueRollback busy(busy_, true);
    if (closed_) throw Error(Error::Kind::Connection, u"FAXサーバーとの接続は閉じられています"_s);
    if (created_ != requestNo) throw Error(Error::Kind::Refused, u"ジョブ %1 は作られていません"_s.arg(requestNo));
    QFile file(pdfPath);
    if (!file.open(QIODevice::ReadOnly)) throw Error(Error::Kind::Refused, u"%1: %2"_s.arg(pdfPath, file.errorString()));
    const QString stored = submit_.storeTemporary(file.readAll());
    submit_.command(u"JPARM DOCUMENT "_s + HylaFaxClient::quoted(stored));
    created_.reset();
    submit_.command(u"JSUBM"_s);
    outstanding_.push_back(requestNo);
    if (!pollTimer_.isActive()) pollTimer_.start();
}

// A job never submitted is dropped by the server when the session ends.
void HylaFaxProgram::withdraw(int requestNo) {
    if (created_ == requestNo) created_.reset();
}

RequestState HylaFaxProgram::lookUp(int requestNo, const QString& faxNumber, const QString& tag) {
    const QScopedValueRollback busy(busy_, true);
    if (closed_) throw Error(Error::Kind::Connection, u"FAXサーバーとの接続は閉じられています"_s);
    if (!poll_.isConnected()) poll_.connectTo(settings_.host, settings_.port, settings_.user, password_);
    if (poll_.exchange(u"JOB %1"_s.arg(requestNo)).code >= 400) return {};
    // A server set up afresh numbers its jobs from 1 again, and another book may have faxed the same
    // number: only the request's own tag makes the job this request's. Without it the outcome is not ours,
    // yet the job may still be a request of ours made before jobs were tagged: nothing is sent again.
    const RequestState notOurs{RequestState::Kind::NotOurs, false, QString()};
    const QString wanted = oneLine(tag).trimmed();
    if (wanted.isEmpty() || poll_.command(u"JPARM JOBINFO"_s).text.trimmed() != wanted) return notOurs;
    if (poll_.command(u"JPARM DIALSTRING"_s).text.trimmed() != oneLine(faxNumber).trimmed()) return notOurs;
    const QString state = poll_.command(u"JPARM STATE"_s).text.trimmed();
    const bool ended = state == u"DONE"_s || state == u"FAILED"_s;
    return requestState(state, ended ? poll_.command(u"JPARM STATUS"_s).text : QString());
}

bool HylaFaxProgram::ensurePolling() {
    if (poll_.isConnected()) return true;
    try {
        poll_.connectTo(settings_.host, settings_.port, settings_.user, password_);
        return true;
    } catch (const Error&) {
        return false;  // asked again at the next poll
    }
}

void HylaFaxProgram::poll() {
    if (closed_ || outstanding_.empty()) {
        pollTimer_.stop();
        return;
    }
    // The caller may serve events while a call of ours waits: the connections are not asked twice at once.
    if (busy_) return;
    const QScopedValueRollback busy(busy_, true);
    if (!ensurePolling()) return;
    std::vector<std::pair<int, Outcome>> finished;
    try {
        for (size_t asked = 0; asked < std::min(kJobsPerPoll, outstanding_.size()); ++asked) {
            const int job = outstanding_[nextPoll_++ % outstanding_.size()];
            // Selecting the job afresh reads its current state; a job that is gone was called off.
            if (poll_.exchange(u"JOB %1"_s.arg(job)).code >= 400) {
                finished.emplace_back(job, Outcome{false, u"1"_s});
                continue;
            }
            const QString state = poll_.command(u"JPARM STATE"_s).text.trimmed();
            if (state != u"DONE"_s && state != u"FAILED"_s) continue;
            const QString status = poll_.command(u"JPARM STATUS"_s).text;
            if (const std::optional<Outcome> outcome = jobOutcome(state, status)) finished.emplace_back(job, *outcome);
        }
    } catch (const Error&) {
        poll_.quit();
    }
    for (const auto& [job, outcome] : finished) {
        const auto it = std::find(outstanding_.begin(), outstanding_.end(), job);
        if (it == outstanding_.end()) continue;
        outstanding_.erase(it);
        Q_EMIT result(resultText(job, outcome.normal, outcome.code));
        if (closed_) return;  // the receiver closed the program
    }
    if (outstanding_.empty()) pollTimer_.stop();
}

void HylaFaxProgram::close() {
    if (closed_) return;
    closed_ = true;
    const QScopedValueRollback busy(busy_, true);
    pollTimer_.stop();
    // Jobs without an outcome would still be sent while their rows wait for a retry: they are called off.
    for (const int job : outstanding_) {
        try {
            if (!ensurePolling()) break;
            if (poll_.exchange(u"JOB %1"_s.arg(job)).code < 400 && poll_.exchange(u"JKILL"_s).code < 400)
                calledOff_.push_back(job);
        } catch (const Error&) {
            break;
        }
    }
    outstanding_.clear();
    created_.reset();
    submit_.quit();
    poll_.quit();
    password_.clear();
}

}  // namespace fax
