#pragma once

#include "platform/fax/FaxProgram.h"
#include "platform/fax/HylaFaxClient.h"

#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace fax {

struct HylaFaxSettings {
    QString host;
    quint16 port = 4559;
    QString user;                // the name jobs are submitted under
    int killTimeMinutes = 180;   // the server gives a job up this long after its submission
    int pollIntervalMs = 1000;   // how often the jobs without an outcome are asked after
    int replyTimeoutMs = 10000;  // a reply that takes longer ends the connection
    // The password, for a server that asks for one; asked for when the program opens (may throw Error).
    std::function<QString()> password = {};
};

// A HylaFAX server as the fax program. A request is a new job (its job id is the request number) carrying
// the recipient and sender as job parameters, dialled once (the caller decides on re-sends), without a
// cover page or mail notice, its EXTERNAL (the number the server's queue shows) its own dial string, its
// JOBINFO the request's tag; its PDF is stored in the server's spool and the job submitted. Outcomes are
// learned by asking after each job on a second connection (JOB, JPARM STATE/STATUS) and turned into
// result events through jobOutcome. Closing calls off the jobs still without an outcome.
class HylaFaxProgram final : public FaxProgram {
    Q_OBJECT
public:
    explicit HylaFaxProgram(HylaFaxSettings settings);
    ~HylaFaxProgram() override;

    QString printerName() const override;
    QString line() const override { return serverLine(settings_.host, settings_.port); }
    void open() override;
    void setSender(const Sender& sender) override { sender_ = sender; }
    int request(const Recipient& recipient) override;
    void deliver(int requestNo, const QString& pdfPath) override;
    void withdraw(int requestNo) override;
    // JOB n on the polling connection: a job the server does not know is Unknown; one without the tag
    // (JOBINFO) or dialling another number is NotOurs; DONE and FAILED are Finished with their outcome;
    // every other state is Held.
    RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) override;
    void followUp() override {}
    // Kills (JKILL) the jobs without an outcome that this program submitted.
    void close() override;
    // The jobs close() killed: the server keeps each, aborted ("Job aborted by request").
    QList<int> calledOff() const override { return calledOff_; }

    // The jobs submitted whose outcome has not been reported.
    const std::vector<int>& outstanding() const { return outstanding_; }

private:
    void poll();
    bool ensurePolling();
    QString lastTime() const;

    HylaFaxSettings settings_;
    QString password_;  // from settings_.password, for the connections made again while polling
    HylaFaxClient submit_;
    HylaFaxClient poll_;
    QTimer pollTimer_;
    Sender sender_;
    std::optional<int> created_;    // made by request(), not yet submitted
    std::vector<int> outstanding_;  // submitted, outcome not yet reported
    QList<int> calledOff_;          // killed by close()
    size_t nextPoll_ = 0;
    bool closed_ = false;
    bool busy_ = false;  // a call is using the connections (and may be waiting on the server)
};

}  // namespace fax
