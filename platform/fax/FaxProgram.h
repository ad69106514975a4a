#pragma once
// The fax program as the fax run drives it: open it, give it the sender's data, ask it to send a document
// to a recipient (a request, answered at once by its number), hand it the document of that request, and
// learn each request's outcome later, one result event per request, through the event loop.
// Knows nothing of Lumaro.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

namespace fax {

// The sender, ten texts in the order the fax program takes them.
struct Sender {
    QString phone;  // area number and telephone number, joined
    QString name;
    QString office;
    QString section;
    QString address1;
    QString address2;
    QString faxNumber;
    QString reserved;  // always empty
    QString mobile;
    QString mail;
};

struct Recipient {
    QString faxNumber;  // dialled as stored: no prefix is added
    QString pcMail;
    QString name;
    QString honorific;
    QString office;
    QString section;
    QString title;
    QString phone;
    // What only this request carries (printable, short): the job is tagged with it, and an earlier request
    // is taken for its job only when the job carries it.
    QString tag;
};

class Error : public std::runtime_error {
public:
    enum class Kind {
        Refused,      // the fax program said no to this request; the next one may still go
        Connection,   // the fax program cannot be reached (any more): nothing more can be sent
        CannotStore,  // the program could not store the request where it keeps its jobs (its folder full,
                      // failing or read-only): nothing of it is there, and nothing more can be sent until
                      // that is mended
    };
    Error(Kind kind, const QString& reason) : std::runtime_error(reason.toStdString()), kind_(kind), reason_(reason) {}
    Kind kind() const { return kind_; }
    QString reason() const { return reason_; }

private:
    Kind kind_;
    QString reason_;
};

// What the program knows of a request made earlier, perhaps by a run that ended before its outcome came.
struct RequestState {
    enum class Kind {
        Unknown,   // never received, gone without a trace, or a request for another number
        Held,      // still waiting or being sent: the program's to finish
        Finished,  // its outcome below
        Untraced,  // handed over whole, then gone from the program's sight without an outcome: it may
                   // still be sent, so it is not sent again unasked
        NotOurs,   // the number is taken by a job without this request's tag: its outcome is not this one's
        Vanished,  // nothing of it is left and no hand-over of it was recalled: it may have gone out whole and
                   // been taken, or never have gone out; not sent again unasked
    };
    Kind kind = Kind::Unknown;
    bool normal = false;  // Finished: sent
    QString code;         // Finished: the detail code
};

class FaxProgram : public QObject {
    Q_OBJECT
public:
    ~FaxProgram() override = default;

    // What the program's documents go to, for the log and the window ("HylaFAX 127.0.0.1:4559", a folder).
    virtual QString printerName() const = 0;
    // The line the program sends on (serverLine, folderLine): the same text for the same server or folder
    // however it was written. A request is asked after only on the line that took it.
    virtual QString line() const = 0;
    // The opening call: connects. Error (Connection) when the program cannot be reached.
    virtual void open() = 0;
    // The sender of the requests that follow.
    virtual void setSender(const Sender& sender) = 0;
    // A request to send to the recipient; its number (above 0, never reused by the program). The document
    // follows with deliver(). Error when it is refused, cannot be stored (CannotStore) or the program is gone.
    virtual int request(const Recipient& recipient) = 0;
    // The request's document, a PDF file (the caller's, read before this returns). Its outcome comes later
    // as a result event. Error when it is refused (Refused: no result event comes), could not be stored
    // (CannotStore: nothing of it was handed over) or the program is gone.
    virtual void deliver(int requestNo, const QString& pdfPath) = 0;
    // The request's document could not be made: nothing is sent for it and no result event comes.
    virtual void withdraw(int requestNo) = 0;
    // Asks after a request made earlier to the recipient faxNumber with the tag it was made with (open()
    // first). Error (Connection) when the program cannot be asked; Refused when it would not say.
    virtual RequestState lookUp(int requestNo, const QString& faxNumber, const QString& tag) = 0;
    // The tag to ask after a request with (lookUp) that the caller recorded without one: jobTag is what its
    // jobs carried then (a server's JOBINFO). A fax folder named such a request's files by its number alone.
    virtual QString untaggedRequestTag(const QString& jobTag) const { return jobTag; }
    // What the program needs kept of a delivered request to judge it later without its files (a fax folder:
    // when they were written); empty when nothing. The caller keeps it with the request.
    virtual QString handOverMark(int requestNo) const {
        Q_UNUSED(requestNo)
        return {};
    }
    // The mark handOverMark gave for a request delivered earlier, perhaps by another program: lookUp judges
    // that request by it.
    virtual void recallHandOver(int requestNo, const QString& mark) {
        Q_UNUSED(requestNo)
        Q_UNUSED(mark)
    }
    // The requests close() took back before they went out: nothing of them is sent.
    virtual QList<int> takenBack() const { return {}; }
    // The requests close() called off at the peer, which keeps them (perhaps cut off while being sent):
    // what became of each is the peer's to tell when asked. None by default.
    virtual QList<int> calledOff() const { return {}; }
    // The follow-up call after some failed outcomes; changes nothing the caller sees.
    virtual void followUp() = 0;
    // The closing call: requests without an outcome yet are called off where the program can, and no
    // result event comes after it.
    virtual void close() = 0;
    // Asked every few tens of milliseconds while the program waits on its peer (the caller may serve its
    // events there): false gives the wait up, and the call waiting fails with Error (Connection).
    virtual void setWaitCheck(std::function<bool()> keepWaiting) { keepWaiting_ = std::move(keepWaiting); }

Q_SIGNALS:
    // One per request: "<number>,<NORMAL|ERROR>,<detail code>" (items through resultItem).
    void result(const QString& text);

protected:
    bool keepWaiting() const { return !keepWaiting_ || keepWaiting_(); }

private:
    std::function<bool()> keepWaiting_;
};

// The result text of one outcome.
QString resultText(int requestNo, bool normal, const QString& detailCode);
// Item 1 (the request number), 2 (NORMAL or ERROR) or 3 (the detail code) of a result text; empty when absent.
QString resultItem(const QString& text, int item);

// The line of a HylaFAX server (its host and port) and of a fax folder, as FaxProgram::line() gives them;
// lineText says which it is for a message ("FAXサーバー <host>:<port>", "FAXフォルダー <folder>").
QString serverLine(const QString& host, quint16 port);
QString folderLine(const QString& folder);
QString lineText(const QString& line);

// Drops what must never reach a protocol line or a sidecar line: CR, LF and every other control character.
QString oneLine(const QString& value);

}  // namespace fax
