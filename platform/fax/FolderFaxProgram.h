#pragma once

#include "platform/fax/FaxProgram.h"

#include <QHash>
#include <QTimer>

#include <optional>
#include <vector>

namespace fax {

struct FolderFaxSettings {
    QString folder;
    // Whether whatever sends the faxes writes fax-<n>.done or fax-<n>.failed (its first line the detail
    // code) beside them; otherwise a fax counts as sent once its files are in the folder.
    bool waitForResults = false;
    int pollIntervalMs = 1000;
};

// A folder that a fax server or a multifunction printer takes fax jobs from. Each request becomes
// fax-<n>.pdf and its sidecar fax-<n>.txt (UTF-8 "key=value" lines: the request number, the recipient and
// the sender), each written under a temporary name and renamed into place, the sidecar last, so that a
// reader never sees half a job. Request numbers come from a counter file in the folder (.lumaro-fax-counter,
// under a lock) and stay above every fax-<n>.* the folder holds, so they are never reused, whoever writes
// there; a counter that is not a number, or one at the end of the numbers, refuses the run. So an outcome
// file under a request's number is that request's, whatever its stamp.
class FolderFaxProgram final : public FaxProgram {
    Q_OBJECT
public:
    explicit FolderFaxProgram(FolderFaxSettings settings);
    ~FolderFaxProgram() override;

    QString printerName() const override { return settings_.folder; }
    QString line() const override { return folderLine(settings_.folder); }
    void open() override;
    void setSender(const Sender& sender) override { sender_ = sender; }
    int request(const Recipient& recipient) override;
    void deliver(int requestNo, const QString& pdfPath) override;
    void withdraw(int requestNo) override { requests_.remove(requestNo); }
    // fax-<n>.done: sent; fax-<n>.failed: failed with its code; the sidecar still there: waiting for the
    // folder's sender when results are awaited, else handed over (sent); both gone after a hand-over whose
    // mark was recalled: taken by the sender (Untraced while its outcome is awaited, else sent); both gone
    // and no mark recalled: Vanished; a letter without its sidecar (removed) or another fax's: Unknown.
    RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) override;
    // The stamp of the request's files as written: what tells a later lookUp that it was handed over.
    QString handOverMark(int requestNo) const override;
    void recallHandOver(int requestNo, const QString& mark) override;
    QList<int> takenBack() const override { return takenBack_; }
    void followUp() override {}
    void close() override;

    // The file names of a request's job.
    static QString pdfName(int requestNo);
    static QString sidecarName(int requestNo);

private:
    int nextNumber();
    qint64 lastCounted() const;
    qint64 highestInFolder() const;
    QString atEnd() const;
    QByteArray sidecar(int requestNo, const Recipient& r) const;
    void report();
    // The outcome the folder's sender wrote for the request: "" for done, the failure's code, or none.
    std::optional<QString> writtenOutcome(int requestNo) const;

    FolderFaxSettings settings_;
    Sender sender_;
    QHash<int, Recipient> requests_;  // requested, not yet delivered
    std::vector<int> outstanding_;    // delivered, outcome not yet reported
    QHash<int, qint64> marks_;        // delivered: the stamp of its files as written, kept until close()
    QHash<int, qint64> recalled_;     // delivered earlier: the stamps kept for them
    QList<int> takenBack_;            // called off by close() while still lying in the folder
    qint64 highest_ = 0;              // the highest number seen in the counter, the folder or taken here
    QTimer reportTimer_;
    bool closed_ = false;
};

}  // namespace fax
