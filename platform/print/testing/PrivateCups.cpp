/*
 * Runs a cupsd of its own for a test and drives it. The constructor writes configuration into a
 * temporary folder and starts the daemon in the foreground. It then waits until the daemon's Unix
 * socket accepts a connection and points libcups and CUPS_SERVER at it. The destructor restores
 * the previous server before stopping the daemon. Queue changes go through run() with lpadmin or
 * cupsreject. The wait methods and jobs() poll the server through libcups.
 */
#include "platform/print/testing/PrivateCups.h"

#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace print::testing {
namespace {

// Fixed install paths; missingPart reports the first of the three that does not exist.
const QString kCupsd = u"/usr/sbin/cupsd"_s;
const QString kLpadmin = u"/usr/sbin/lpadmin"_s;
const QString kPpd = u"/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"_s;
// Ten seconds for start-up, for each tool and for stopping the daemon; thirty for a job. Polling
// every 20 ms means a 30-second wait asks the server up to about 1500 times.
constexpr int kStartLimitMs = 10000;
constexpr int kJobLimitMs = 30000;
constexpr int kPollMs = 20;

// libcups keeps the server it first read; telling it again also drops its open connection.
void pointAt(const QByteArray& socket) {
    // The variable reaches child tools such as lpadmin, and cupsSetServer reaches this process's
    // libcups. An empty value passes null, which returns libcups to its default server.
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(socket.isEmpty() ? nullptr : socket.constData());
}

bool accepts(const QString& socket) {
    const QByteArray path = QFile::encodeName(socket);
    sockaddr_un address{};
    // sun_path needs room for a terminating zero, which the zeroed address provides. A path as
    // long as the array is refused, so a deep temporary folder makes start-up fail.
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // A successful connect is the only sign of readiness; no request is sent and the socket is
    // closed at once.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    // True only when every byte of the UTF-8 text is written; a short write gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

int activeJobs(const QString& queue) {
    cups_job_t* jobs = nullptr;
    // Counts the queue's jobs that are not yet finished; the job array itself is not used.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

}  // namespace

void isolateFromSystemCups() {
    // Static: made once, kept until the process ends, and reused by every call. Nothing ever
    // creates the socket inside it, so connections fail instead of reaching the machine's server.
    static QTemporaryDir nowhere;
    pointAt(QFile::encodeName(nowhere.filePath(u"cups.sock"_s)));
}

QString PrivateCups::missingPart() {
    for (const QString& path : {kCupsd, kLpadmin, kPpd})
        if (!QFileInfo::exists(path))
            return path + u" is not installed (Debian: cups-daemon, cups-client, cups-filters)"_s;
    return {};
}

// The old CUPS_SERVER is read before anything changes it so the destructor can put it back.
PrivateCups::PrivateCups() : previousServer_(qgetenv("CUPS_SERVER")) {
    // Each early return leaves startError_ set, so isRunning is false and the caller can report
    // why.
    if (!dir_.isValid()) {
        startError_ = u"no temporary folder"_s;
        return;
    }
    if (!writeConfiguration()) {
        startError_ = u"cannot write the configuration in "_s + dir_.path();
        return;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The server goes with the test, even when the test is killed.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so the QProcess tracks the daemon itself. -c and -s name
    // the two files writeConfiguration wrote.
    process_.start(kCupsd, {u"-f"_s, u"-c"_s, dir_.filePath(u"etc/cupsd.conf"_s), u"-s"_s,
                            dir_.filePath(u"etc/cups-files.conf"_s)});
    // The socket wait can time out with the daemon still running; the destructor stops it then.
    // The message joins the daemon's output with its error log when that can be read.
    if (!process_.waitForStarted() || !waitForSocket()) {
        QFile log(dir_.filePath(u"log/error_log"_s));
        startError_ = u"cupsd did not start: "_s + QString::fromLocal8Bit(process_.readAll()) +
                      (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
        return;
    }
    // Clients are pointed here only once the socket answers, so no client sees a half-started
    // server.
    pointAt(QFile::encodeName(dir_.filePath(u"cups.sock"_s)));
}

PrivateCups::~PrivateCups() {
    // Restored before stopping, so nothing later reaches a server that is going away.
    pointAt(previousServer_);
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // SIGTERM first, then kill after ten seconds; the final wait reaps the process.
        if (!process_.waitForFinished(kStartLimitMs)) process_.kill();
        process_.waitForFinished();
    }
}

bool PrivateCups::writeConfiguration() {
    const QDir root(dir_.path());
    // mkpath makes parents too, so "spool" comes with "spool/tmp". Any folder that fails aborts
    // before a file is written.
    for (const char* folder : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out"})
        if (!root.mkpath(QString::fromLatin1(folder))) return false;
    // The daemon's own users must be able to enter the folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    QString runUser, runGroup;
    // Run as root, the spool and cache go to root with group lp, or group 0 when there is no lp
    // group. A failed chown aborts.
    if (::geteuid() == 0) {
        // As root cupsd runs its filters as lp, which must reach the spool, as on a system.
        const ::group* lp = ::getgrnam("lp");
        const gid_t gid = lp ? lp->gr_gid : 0;
        for (const char* folder : {"spool", "spool/tmp", "cache"})
            if (::chown(QFile::encodeName(dir_.filePath(QString::fromLatin1(folder))).constData(), 0, gid) !=
                0)
                return false;
        ::chmod(QFile::encodeName(dir_.filePath(u"spool"_s)).constData(), 0710);
        ::chmod(QFile::encodeName(dir_.filePath(u"spool/tmp"_s)).constData(), 01770);
        ::chmod(QFile::encodeName(dir_.filePath(u"cache"_s)).constData(), 0770);
        runUser = u"lp"_s;
        runGroup = u"lp"_s;
    } else {
        // An ordinary user's cupsd cannot change users: it runs everything as that user.
        const passwd* me = ::getpwuid(::geteuid());
        const ::group* mine = ::getgrgid(::getegid());
        if (!me || !mine) return false;
        runUser = QString::fromLocal8Bit(me->pw_name);
        runGroup = QString::fromLocal8Bit(mine->gr_name);
    }
    const QString w = dir_.path();
    // Listening only on the socket, with browsing and the web interface off and no authentication.
    // The location and policy let any local client administer, so lpadmin works without
    // privileges. MaxJobs 0 means no limit. Preserved jobs and files let jobs() list finished jobs
    // and their spooled documents.
    const QString cupsd = u"Listen "_s + w +
                          u"/cups.sock\n"
                          "Browsing No\nBrowseLocalProtocols none\nDefaultAuthType None\nWebInterface No\n"
                          "MaxJobTime 60\nLogLevel warn\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                          "MultipleOperationTimeout 1\nMaxJobs 0\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                          "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"_s;
    const QString files = u"ServerRoot "_s + w + u"/etc\nRequestRoot "_s + w + u"/spool\nTempDir "_s + w +
                          u"/spool/tmp\nCacheDir "_s + w + u"/cache\nStateDir "_s + w +
                          u"/state\nErrorLog "_s + w + u"/log/error_log\nAccessLog "_s + w +
                          u"/log/access_log\nPageLog "_s + w + u"/log/page_log\nFileDevice Yes\nUser "_s +
                          runUser + u"\nGroup "_s + runGroup + u"\nSystemGroup root\n"_s;
    return writeFile(dir_.filePath(u"etc/cupsd.conf"_s), cupsd) &&
           writeFile(dir_.filePath(u"etc/cups-files.conf"_s), files);
}

bool PrivateCups::waitForSocket() {
    const QString socket = dir_.filePath(u"cups.sock"_s);
    const QDeadlineTimer limit(kStartLimitMs);
    while (!limit.hasExpired()) {
        // Stops early when the daemon has exited, for instance on a configuration it rejects,
        // instead of waiting the full ten seconds.
        if (process_.state() != QProcess::Running) return false;
        if (accepts(socket)) return true;
        QThread::msleep(kPollMs);
    }
    return false;
}

bool PrivateCups::run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(kStartLimitMs);
    // Output is read before a late tool is killed, so lastOutput keeps what it printed.
    lastOutput_ = QString::fromLocal8Bit(tool.readAll());
    if (!finished) tool.kill();
    // True only for a tool that finished in time, exited normally and returned 0.
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool PrivateCups::addQueue(const QString& name) {
    return run(kLpadmin, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"file://"_s + outputPath(name), u"-P"_s, kPpd});
}

bool PrivateCups::addRawQueue(const QString& name) {
    // Without -P there is no driver, so jobs pass untouched to /dev/null.
    return run(kLpadmin, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"file:///dev/null"_s});
}

bool PrivateCups::removeQueue(const QString& name) { return run(kLpadmin, {u"-x"_s, name}); }

bool PrivateCups::refuseJobs(const QString& name, const QString& reason) {
    return run(u"/usr/sbin/cupsreject"_s, {u"-r"_s, reason, name});
}

bool PrivateCups::setServerDefault(const QString& name) { return run(kLpadmin, {u"-d"_s, name}); }

QString PrivateCups::outputPath(const QString& queue) const {
    return dir_.filePath(u"out/"_s + queue + u".pdf"_s);
}

QString PrivateCups::waitForOutput(const QString& queue) {
    const QString path = outputPath(queue);
    const QDeadlineTimer limit(kJobLimitMs);
    while (!limit.hasExpired()) {
        // Done only when no job is left and the file has content; an empty path after thirty
        // seconds.
        if (activeJobs(queue) == 0 && QFileInfo(path).size() > 0) return path;
        QThread::msleep(kPollMs);
    }
    return {};
}

bool PrivateCups::waitForIdle(const QString& queue) {
    const QDeadlineTimer limit(kJobLimitMs);
    while (!limit.hasExpired()) {
        if (activeJobs(queue) == 0) return true;
        QThread::msleep(kPollMs);
    }
    return false;
}

// cupsd answers a job list with at most 500 jobs however many it keeps: the list is asked for in pages,
// each from the job after the last one seen.
QList<PrivateCups::Job> PrivateCups::jobs(const QString& queue) const {
    // What cupsGetJobs2 asks for: asked for only the id, name and state, cupsd left the name out of older
    // finished jobs.
    static const char* const wanted[] = {"job-id", "job-priority", "job-k-octets", "job-state", "time-at-completed",
                                         "time-at-creation", "time-at-processing", "job-printer-uri",
                                         "document-format", "job-name", "job-originating-user-name"};
    // The host in the URI only names the printer; requests travel over the socket libcups was
    // pointed at.
    const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
    QList<Job> out;
    // after is the highest job id gathered so far; each request starts one past it.
    for (int after = 0;;) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", after + 1);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", std::size(wanted),
                      nullptr, wanted);
        ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
        // Compared after the page is read: a page that adds no newer job ends the loop.
        const int before = after;
        Job job;
        // Each job's attributes end at a separator (a null name) or at the end of the response.
        auto keep = [&] {
            // Only ids above after are kept, which skips groups without a job-id and jobs already
            // seen. Job 7's document is spool/d00007-001.
            if (job.id > after) {
                job.document = dir_.filePath(u"spool/d%1-001"_s.arg(job.id, 5, 10, QChar(u'0')));
                out.append(job);
                after = job.id;
            }
            job = Job{};
        };
        for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            const char* name = ippGetName(a);
            // A null name separates one job's attributes from the next.
            if (!name) {
                keep();
            } else if (ippGetGroupTag(a) == IPP_TAG_JOB) {
                if (!std::strcmp(name, "job-id")) job.id = ippGetInteger(a, 0);
                else if (!std::strcmp(name, "job-name")) job.title = QString::fromUtf8(ippGetString(a, 0, nullptr));
                else if (!std::strcmp(name, "job-state")) job.completed = ippGetInteger(a, 0) == IPP_JSTATE_COMPLETED;
            }
        }
        // The last job has no separator after it and is stored here.
        keep();
        // A failed request gives no response; the loop reads nothing and ends with what has been
        // gathered.
        ippDelete(response);
        // With jobs 1 to 1200, requests start at 1, 501, 1001 and 1201, and the last adds nothing.
        if (after == before) break;
    }
    // Sorted by id, which is the order the server gave the jobs.
    std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return out;
}

}  // namespace print::testing
