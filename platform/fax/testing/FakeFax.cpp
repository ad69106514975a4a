/*
 * An in-memory fax program for tests, plus a forwarding wrapper. FakeFaxProgram records each call
 * as a pipe-joined string in calls and hands out request numbers from nextRequestNo. It emits
 * result events of the form number,status,code as the test's script says: at once inside
 * request(), later through the event loop after deliver(), or never. Borrowed passes every call
 * and every result signal through to a program the test keeps.
 */
#include "platform/fax/testing/FakeFax.h"

#include <QFile>
#include <QHash>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace fax::testing {

FakeFaxProgram::FakeFaxProgram() = default;

void FakeFaxProgram::open() {
    calls << u"open"_s;
    // closed is cleared before the failure check, so outcomes can be emitted again even after a
    // failed open.
    closed = false;
    if (!openFailure.isEmpty()) throw Error(Error::Kind::Connection, openFailure);
}

RequestState FakeFaxProgram::lookUp(int requestNo, const QString& faxNumber, const QString& tag) {
    calls << u"lookUp|%1|%2"_s.arg(requestNo).arg(faxNumber);
    tags.insert(requestNo, tag);
    if (!lookUpFailure.isEmpty()) throw Error(Error::Kind::Connection, lookUpFailure);
    // QHash::value gives a default-constructed RequestState for any number not in known.
    return known.value(requestNo);
}

void FakeFaxProgram::setSender(const Sender& s) { calls << u"sender|%1|%2"_s.arg(s.name, s.phone); }

int FakeFaxProgram::request(const Recipient& r) {
    // A number is taken even for a request that is later withdrawn, so numbers are not handed out
    // twice.
    const int n = nextRequestNo++;
    tags.insert(n, r.tag);
    calls << QStringList{u"request"_s, QString::number(n), r.faxNumber, r.name,  r.honorific, r.office,
                         r.section,    r.title,            r.phone,     r.pcMail}
                 .join(u'|');
    const ScriptedOutcome outcome = script ? script(n, r) : ScriptedOutcome{};
    // A DuringRequest outcome is emitted before the number is returned and is not stored in
    // scripted_.
    if (outcome.when == ScriptedOutcome::When::DuringRequest)
        emitOutcome(n, outcome);
    else
        scripted_.insert(n, outcome);
    return n;
}

void FakeFaxProgram::deliver(int requestNo, const QString& pdfPath) {
    calls << u"deliver|%1"_s.arg(requestNo);
    // The match is against the recorded request line, where the fax number follows the request
    // number. The trailing pipe stops a refused number from matching a longer number that starts
    // with it.
    for (const QString& refused : refuseDeliveryTo)
        if (calls.filter(u"request|%1|%2|"_s.arg(requestNo).arg(refused)).size() > 0)
            throw Error(Error::Kind::Refused, u"460 Failed to submit job %1"_s.arg(requestNo));
    const QString copy = spool.filePath(u"%1.pdf"_s.arg(requestNo));
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(pdfPath, copy);
    delivered << copy;
    // take removes the entry. For a number with no entry it yields a default ScriptedOutcome,
    // whose timing is AfterDelivery.
    const ScriptedOutcome outcome = scripted_.take(requestNo);
    if (outcome.when == ScriptedOutcome::When::AfterDelivery)
        QTimer::singleShot(0, this, [this, requestNo, outcome] { emitOutcome(requestNo, outcome); });
}

void FakeFaxProgram::withdraw(int requestNo) {
    calls << u"withdraw|%1"_s.arg(requestNo);
    // Once its entry is removed, a later deliver() of this number falls back to the default
    // outcome.
    scripted_.remove(requestNo);
}

void FakeFaxProgram::followUp() { calls << u"followUp"_s; }

void FakeFaxProgram::close() {
    calls << u"close"_s;
    closed = true;
}

void FakeFaxProgram::emitOutcome(int requestNo, const ScriptedOutcome& outcome) {
    if (closed) return;
    // Request 3 with the default script gives 3,NORMAL,0: arg(int) fills %1, then the two-string
    // arg fills %2 and %3.
    Q_EMIT result(u"%1,%2,%3"_s.arg(requestNo).arg(outcome.status, outcome.code));
}

namespace {

class Borrowed final : public FaxProgram {
public:
    Borrowed(FaxProgram& p, std::function<void(int)> afterRequest) : p_(p), afterRequest_(std::move(afterRequest)) {
        // A signal-to-signal connection, so each result of the wrapped program is re-emitted by
        // the wrapper.
        connect(&p_, &FaxProgram::result, this, &FaxProgram::result);
    }
    QString printerName() const override { return p_.printerName(); }
    QString line() const override { return p_.line(); }
    void open() override { p_.open(); }
    void setSender(const Sender& sender) override { p_.setSender(sender); }
    int request(const Recipient& recipient) override {
        const int requestNo = p_.request(recipient);
        // The hook runs only after the wrapped request() has returned a number. It does not run if
        // request() threw.
        if (afterRequest_) afterRequest_(requestNo);
        return requestNo;
    }
    void deliver(int requestNo, const QString& pdfPath) override { p_.deliver(requestNo, pdfPath); }
    void withdraw(int requestNo) override { p_.withdraw(requestNo); }
    RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) override {
        return p_.lookUp(requestNo, faxNumber, tag);
    }
    QString handOverMark(int requestNo) const override { return p_.handOverMark(requestNo); }
    void recallHandOver(int requestNo, const QString& mark) override { p_.recallHandOver(requestNo, mark); }
    QList<int> takenBack() const override { return p_.takenBack(); }
    QList<int> calledOff() const override { return p_.calledOff(); }
    void followUp() override { p_.followUp(); }
    void close() override { p_.close(); }
    void setWaitCheck(std::function<bool()> keepWaiting) override { p_.setWaitCheck(std::move(keepWaiting)); }

private:
    // Held by reference, so the wrapped program must outlive the wrapper.
    FaxProgram& p_;
    std::function<void(int)> afterRequest_;
};

}  // namespace

std::unique_ptr<FaxProgram> borrow(FaxProgram& program, std::function<void(int requestNo)> afterRequest) {
    return std::make_unique<Borrowed>(program, std::move(afterRequest));
}

}  // namespace fax::testing
