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

// A folder that a fax server or a multifunction printer takes fax jobs from. Each request becomes a job
// named fax-<n>-<tag> (its number and its tag): the letter <job>.pdf and its sidecar <job>.txt (UTF-8
// "key=value" lines: the request number, the recipient and the sender), each written under a temporary name
// and renamed into place, the sidecar last, so that a reader never sees half a job; the folder's sender
// writes <job>.done or <job>.failed. Request numbers come from a counter file in the folder
// (.lumaro-fax-counter, under a lock) and stay above every fax-<n>* the folder holds; a counter that is not
// a number, or one at the end of the numbers, refuses the run. A number may still come round again (a
// folder set up afresh, a counter set back, another share connected in the folder's place): only the files
// under the request's own name say anything of it.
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
    void withdraw(int requestNo) override {
        requests_.remove(requestNo);
        names_.remove(requestNo);
    }
    // Judged by the files under the request's name (its number and tag; the name the recalled mark gives):
    // <job>.done: sent; <job>.failed: failed with its code; the sidecar still there: waiting for the
    // folder's sender when results are awaited, else handed over (sent); both gone after a hand-over whose
    // mark was recalled: taken by the sender (Untraced while its outcome is awaited, else sent); both gone
    // and no mark recalled: Vanished; a letter without its sidecar, or either file half written (removed), or
    // another fax's sidecar: Unknown.
    RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) override;
    // Requests made before they had tags of their own were named fax-<n>.
    QString untaggedRequestTag(const QString&) const override { return {}; }
    // The stamp of the request's files as written and its job's name: what tells a later lookUp that it was
    // handed over, and which files are its own.
    QString handOverMark(int requestNo) const override;
    void recallHandOver(int requestNo, const QString& mark) override;
    QList<int> takenBack() const override { return takenBack_; }
    void followUp() override {}
    void close() override;

    // The name of a request's job, which its files bear: "fax-<n>-<tag>", the request's tag reduced to
    // letters and digits ("fax-<n>" for a request without one).
    static QString jobName(int requestNo, const QString& tag);
    // The job's files: its letter and its sidecar.
    static QString pdfName(const QString& job);
    static QString sidecarName(const QString& job);

private:
    int nextNumber();
    qint64 lastCounted() const;
    qint64 highestInFolder() const;
    QString atEnd() const;
    QByteArray sidecar(int requestNo, const QString& job, const Recipient& r) const;
    void report();
    bool removeUnfinished(const QString& job) const;
    // The outcome the folder's sender wrote for the request: "" for done, the failure's code, or none.
    std::optional<QString> writtenOutcome(const QString& job) const;

    FolderFaxSettings settings_;
    Sender sender_;
    QHash<int, Recipient> requests_;  // requested, not yet delivered
    std::vector<int> outstanding_;    // delivered, outcome not yet reported
    QHash<int, qint64> marks_;        // delivered: the stamp of its files as written, kept until close()
    QHash<int, QString> names_;       // requested: the name of its job, until close()
    QHash<int, QString> recalled_;    // delivered earlier: the name of its job, from the mark kept for it
    QList<int> takenBack_;            // called off by close() while still lying in the folder
    qint64 highest_ = 0;              // the highest number seen in the counter, the folder or taken here
    QTimer reportTimer_;
    bool closed_ = false;
};

}  // namespace fax
