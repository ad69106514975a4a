#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace fax::testing {

// A HylaFAX server of its own for one test: faxq and hfaxd on a copy of the Debian spool in a temporary
// folder, hfaxd listening on 127.0.0.1 at a free port and letting this host in without a password (except
// the user passwordUser(), who must give password()), and optionally one modem: a script on a pseudo-terminal that answers a dial by the number's last digit
// (1 busy, 2 no carrier, 3 no answer, 4 no dial tone). Needs root (the daemons switch to uucp) and the
// Debian packages hylafax-server and hylafax-client. Everything stops when the object goes.
class PrivateHylafax {
public:
    // What hfaxd takes for the time: the system's, or a second behind the stamps its files get.
    enum class Clock { System, BehindFiles };

    // The modem takes dialMs to answer a dial.
    explicit PrivateHylafax(bool withModem, int dialMs = 200, Clock clock = Clock::System);
    PrivateHylafax(const PrivateHylafax&) = delete;
    PrivateHylafax& operator=(const PrivateHylafax&) = delete;
    ~PrivateHylafax();

    // Why a test cannot have one (not root, a program missing); empty when it can.
    static QString missingPart();
    // The user the server asks for a password, and that password (a space, quotes, a backslash, kana).
    static QString passwordUser();
    static QString password();

    bool isRunning() const { return startError_.isEmpty(); }
    QString startError() const { return startError_; }
    quint16 port() const { return port_; }

    // A job parameter as the server holds it (JPARM), read on a connection of its own as the user "lumaro"
    // (the owner of the tests' jobs: only the owner may read them).
    QString jobParameter(int job, const QString& name);
    // The numbers the modem was asked to dial, in order, as digits only (the dial string the server made).
    QStringList dialled() const;
    // The highest job id the server has given (its spool's counter); 0 before the first.
    int lastJobId() const;
    // Calls the job off as faxrm does; false when the server refused.
    bool killJob(int job);

private:
    bool start(bool withModem, int dialMs, Clock clock);
    bool startModem(int dialMs);
    bool waitForPort();
    QString dialRecord() const;
    bool fail(const QString& why);

    QTemporaryDir dir_;
    QString spool_;
    QString modemLink_;
    quint16 port_ = 0;
    QProcess faxq_;
    QProcess hfaxd_;
    QProcess modem_;
    QString startError_;
};

}  // namespace fax::testing
