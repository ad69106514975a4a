#pragma once
// The fax program in memory, for the tests of the fax run: every call recorded, outcomes scripted per
// request, the delivered documents kept in a spool folder.

#include "platform/fax/FaxProgram.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace fax::testing {

struct ScriptedOutcome {
    enum class When {
        AfterDelivery,  // through the event loop once the document is delivered (as a fax program does)
        DuringRequest,  // at once, inside request(): before the caller could store the number
        Never,
    };
    QString status = QStringLiteral("NORMAL");  // NORMAL, ERROR or anything else
    QString code = QStringLiteral("0");
    When when = When::AfterDelivery;
};

class FakeFaxProgram final : public FaxProgram {
    Q_OBJECT
public:
    FakeFaxProgram();

    QString printerName() const override { return QStringLiteral("LumaroFax"); }
    QString line() const override { return lineName; }
    void open() override;
    void setSender(const Sender& sender) override;
    int request(const Recipient& recipient) override;
    void deliver(int requestNo, const QString& pdfPath) override;
    void withdraw(int requestNo) override;
    RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) override;
    void followUp() override;
    void close() override;

    // What the test sets.
    QString lineName = QStringLiteral("fake:1");
    int nextRequestNo = 1;
    std::function<ScriptedOutcome(int requestNo, const Recipient& recipient)> script;  // default: NORMAL 0
    QString openFailure;             // open() fails with it when set
    QStringList refuseDeliveryTo;    // fax numbers whose delivery is refused
    QHash<int, RequestState> known;  // what lookUp() says of a request number (default: Unknown)
    QString lookUpFailure;           // lookUp() fails with it when set
    // What the test reads: "open", "sender|<name>|<phone>", "request|<n>|<fax>|<name>|<様>|<office>|<section>|
    // <title>|<phone>|<mail>", "deliver|<n>", "lookUp|<n>|<fax>", "withdraw|<n>", "followUp", "close".
    QStringList calls;
    QHash<int, QString> tags;  // the tag of each request made, and of each request asked after
    QStringList delivered;  // the spool copies of the delivered PDFs, in order
    QTemporaryDir spool;
    bool closed = false;

private:
    void emitOutcome(int requestNo, const ScriptedOutcome& outcome);
    QHash<int, ScriptedOutcome> scripted_;
};

// A program that forwards every call and result event to one the test keeps (a window owns and ends the
// program it is given); afterRequest, when given, runs after each request it passed on, before the request's
// document is made.
std::unique_ptr<FaxProgram> borrow(FaxProgram& program, std::function<void(int requestNo)> afterRequest = {});

}  // namespace fax::testing
