/*
 * Runs a throwaway HylaFAX server for one test. The system spool and configuration are copied into
 * a temporary folder, and a hosts file with one password user is written. Then faxq and hfaxd are
 * started against that copy, and a scripted modem is set up when asked for. Everything starts from
 * the constructor; the first step that fails stores its reason in startError_ and stops the rest.
 * The destructor stops the modem, then hfaxd, then faxq.
 */
#include "platform/fax/testing/PrivateHylafax.h"

#include "platform/fax/FaxProgram.h"
#include "platform/fax/HylaFaxClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fax::testing {
namespace {

// Fixed install locations; missingPart() checks them before anything is started.
const QString kFaxq = u"/usr/sbin/faxq"_s;
const QString kHfaxd = u"/usr/sbin/hfaxd"_s;
const QString kFaxmodem = u"/usr/sbin/faxmodem"_s;
const QString kSpool = u"/var/spool/hylafax"_s;
const QString kConfig = u"/etc/hylafax"_s;
// Debian's own interpreter, whatever PATH holds.
const QString kPython = u"/usr/bin/python3"_s;
// Timeout in milliseconds for each helper process, each daemon's start, and each wait for the port
// or the modem terminal.
constexpr int kStartMs = 10000;
// password() as crypt(3) takes it (openssl passwd -6 -salt lumarofaxtest).
constexpr char kPasswordHash[] =
    "$6$lumarofaxtest$1eH0L.z9Jcsum7SM.60tH.WUqer/LnEr4IhXJ.cDeiF/fdknXxSgvCpbGdZeqXa5ynAbIiSiNYj2nKHbqxhVP1";

// False on timeout, crash or a nonzero exit code.
bool run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(kStartMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool giveToUucp(const QString& path, mode_t mode) {
    // False when there is no uucp user or when chown or chmod fails. chmod is not tried after a
    // failed chown.
    const passwd* uucp = ::getpwnam("uucp");
    const QByteArray p = QFile::encodeName(path);
    return uucp && ::chown(p.constData(), uucp->pw_uid, uucp->pw_gid) == 0 && ::chmod(p.constData(), mode) == 0;
}

// Port 0 lets the system pick a free port. The probe releases it when destroyed, before hfaxd
// listens on it; 0 means listening failed.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

}  // namespace

QString PrivateHylafax::missingPart() {
    // Only the first problem found is reported: root first, then each program, then the folders.
    if (::geteuid() != 0) return u"the private HylaFAX server needs root (faxq and hfaxd switch to uucp)"_s;
    for (const QString& program : {kFaxq, kHfaxd, kFaxmodem, kPython})
        if (!QFileInfo(program).isExecutable()) return program + u" is not installed (hylafax-server, python3)"_s;
    if (!QFileInfo(kSpool).isDir() || !QFileInfo(kConfig).isDir()) return kSpool + u" or "_s + kConfig + u" is missing"_s;
    return {};
}

QString PrivateHylafax::passwordUser() { return u"lumaro-secure"_s; }

QString PrivateHylafax::password() { return u"ひみつ pass\"word\\"_s; }

PrivateHylafax::PrivateHylafax(bool withModem, int dialMs, Clock clock) {
    // Stopping here leaves startError_ set, so isRunning() is false and no process is started.
    if (const QString missing = missingPart(); !missing.isEmpty()) {
        startError_ = missing;
        return;
    }
    start(withModem, dialMs, clock);
}

PrivateHylafax::~PrivateHylafax() {
    // Each process gets terminate() and 5 s to finish, then kill() and another 5 s.
    for (QProcess* p : {&modem_, &hfaxd_, &faxq_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // The /dev link lies outside the temporary folder, so it is removed here.
    if (!modemLink_.isEmpty()) QFile::remove(modemLink_);
}

bool PrivateHylafax::fail(const QString& why) {
    startError_ = why;
    return false;
}

bool PrivateHylafax::start(bool withModem, int dialMs, Clock clock) {
    if (!dir_.isValid()) return fail(u"no temporary folder"_s);
    // The daemons run as uucp and must reach the spool.
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    spool_ = dir_.filePath(u"spool"_s);
    // cp -a keeps owners and modes. The trailing /. copies the configuration's contents into the
    // spool's etc folder rather than a nested folder.
    if (!run(u"/bin/cp"_s, {u"-a"_s, kSpool, spool_}) || !run(u"/bin/cp"_s, {u"-a"_s, kConfig + u"/."_s, spool_ + u"/etc/"_s}))
        return fail(u"the spool could not be copied"_s);
    const QString hosts = spool_ + u"/etc/hosts.hfaxd"_s;
    QFile h(hosts);
    // The first entry that matches counts: the user with a password before everyone else on this host.
    const QByteArray entries = "^" + passwordUser().toUtf8() + "@127\\.0\\.0\\.1$::" + kPasswordHash + "\n127.0.0.1\n";
    if (!h.open(QIODevice::WriteOnly | QIODevice::Truncate) || h.write(entries) < 0) return fail(hosts);
    h.close();
    // Mode 0600 and uucp as owner, since hfaxd reads the file after switching to uucp.
    if (!giveToUucp(hosts, 0600)) return fail(u"hosts.hfaxd could not be given to uucp"_s);

    port_ = freePort();
    if (port_ == 0) return fail(u"no free port"_s);
    faxq_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    faxq_.start(kFaxq, {u"-D"_s, u"-q"_s, spool_});
    if (!faxq_.waitForStarted(kStartMs)) return fail(u"faxq did not start"_s);
    // -l before -i, or hfaxd listens on every address.
    hfaxd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (clock == Clock::BehindFiles) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The preloaded library replaces time(), so hfaxd reads a time one second behind the
        // stamps the kernel gives files.
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(LM_FAX_LAGGING_CLOCK));
        hfaxd_.setProcessEnvironment(environment);
    }
    hfaxd_.start(kHfaxd, {u"-d"_s, u"-q"_s, spool_, u"-l"_s, u"127.0.0.1"_s, u"-i"_s, QString::number(port_)});
    // waitForStarted only shows the launch; waitForPort confirms that hfaxd accepts connections.
    if (!hfaxd_.waitForStarted(kStartMs) || !waitForPort()) return fail(u"hfaxd did not answer on its port"_s);
    return !withModem || startModem(dialMs);
}

bool PrivateHylafax::waitForPort() {
    // Retries for up to 10 s, with a 500 ms connect wait and a 50 ms pause per try, and gives up
    // at once if hfaxd has exited.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(500)) return true;
        if (hfaxd_.state() == QProcess::NotRunning) return false;
        QThread::msleep(50);
    }
    return false;
}

bool PrivateHylafax::startModem(int dialMs) {
    // The pid and a per-process counter make each device name distinct: pid 4242 and the second
    // modem give ttyLMF4242x2.
    static int count = 0;
    const QString device = u"ttyLMF%1x%2"_s.arg(QCoreApplication::applicationPid()).arg(++count);
    const QString config = spool_ + u"/etc/config."_s + device;
    QFile c(config);
    if (!c.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(config);
    // Short reset delays: a job takes about 7 s instead of 9.
    c.write("CountryCode: 81\nAreaCode: 3\nFAXNumber: +81.3.0000.0000\nLongDistancePrefix: 0\n"
            "InternationalPrefix: 010\nDialStringRules: etc/dialrules\nModemType: Class1\nModemRate: 19200\n"
            "ModemFlowControl: none\nModemResetDelay: 100\nModemSoftResetCmdDelay: 100\nJobReqBusy: 5\n");
    c.close();
    if (!giveToUucp(config, 0644)) return fail(u"the modem configuration could not be given to uucp"_s);
    // HylaFAX takes modems only under /dev.
    modemLink_ = u"/dev/"_s + device;
    modem_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script gets the terminal path, the dial record file and the delay in seconds; 200 ms is
    // passed as 0.2.
    modem_.start(kPython, {QStringLiteral(LM_FAX_TESTING_DIR) + u"/fakemodem.py"_s, modemLink_, dialRecord(),
                           QString::number(dialMs / 1000.0)});
    if (!modem_.waitForStarted(kStartMs)) return fail(u"the modem script did not start"_s);
    const QDeadlineTimer deadline(kStartMs);
    while (!QFileInfo::exists(modemLink_) && !deadline.hasExpired()) QThread::msleep(20);
    // The link's appearance is taken as the sign that the script has made its terminal.
    if (!QFileInfo::exists(modemLink_)) return fail(u"the modem script made no terminal"_s);
    // Tells faxq that the modem is there; the capability string is that of a Class 1 modem.
    if (!run(kFaxmodem, {u"-q"_s, spool_, u"-c"_s, u"(0,1),(0-5),(0-2),(0-2),(0,1),0,0,(0-7)"_s, device}))
        return fail(u"faxmodem failed"_s);
    return true;
}

QString PrivateHylafax::dialRecord() const { return dir_.filePath(u"dialled.txt"_s); }

// No record file gives an empty list; blank lines are dropped.
QStringList PrivateHylafax::dialled() const {
    QFile f(dialRecord());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int PrivateHylafax::lastJobId() const {
    // An unreadable counter or non-numeric text gives 0.
    QFile f(spool_ + u"/seqf"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return QString::fromLatin1(f.readAll()).trimmed().toInt();
}

// Each try opens a fresh connection. Up to 20 tries 100 ms apart, about 2 s, before the error is
// rethrown; any other error is rethrown at once.
QString PrivateHylafax::jobParameter(int job, const QString& name) {
    // While faxq moves a finished job from sendq to doneq, hfaxd answers "job deleted by another party"
    // for a moment: ask again before calling it an error.
    for (int attempt = 1;; ++attempt) {
        try {
            HylaFaxClient client;
            client.connectTo(u"127.0.0.1"_s, port_, u"lumaro"_s);
            client.command(u"JOB %1"_s.arg(job));
            return client.command(u"JPARM "_s + name).text;
        } catch (const Error& e) {
            if (attempt == 20 || !e.reason().contains(u"deleted by another party"_s)) throw;
            QThread::msleep(100);
        }
    }
}

// Any error while connecting, selecting or killing gives false.
bool PrivateHylafax::killJob(int job) {
    try {
        HylaFaxClient client;
        client.connectTo(u"127.0.0.1"_s, port_, u"lumaro"_s);
        client.command(u"JOB %1"_s.arg(job));
        client.command(u"JKILL"_s);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace fax::testing
