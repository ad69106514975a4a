#include "platform/document/lo/Soffice.h"

#include "platform/document/Office.h"
#include "platform/files/ProcessFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Qt::StringLiterals;

namespace office::lo {
namespace {

QString env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// A folder of ours that only we can enter: made when missing; refused when someone else owns it.
void ensurePrivateFolder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(NotInstalled, path + u" を作れません: "_s + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Error(NotInstalled, path + u" は別のユーザーのものか、フォルダーではありません。"_s);
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
        throw Error(NotInstalled, path + u" の権限を変えられません。"_s);
}

// "7.4" from program/bootstraprc's "ProductKey=LibreOffice 7.4"; empty when unknown.
QString installedVersion() {
    QFile rc(programFolder() + u"/bootstraprc"_s);
    if (!rc.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : rc.readAll().split('\n')) {
        const QString l = QString::fromUtf8(line).trimmed();
        if (!l.startsWith(u"ProductKey="_s)) continue;
        const QString version = l.section(u' ', -1);
        if (!version.isEmpty() && version.at(0).isDigit()) return version;
    }
    return {};
}

// A font configuration of soffice's own: the machine's (or the one FONTCONFIG_FILE names), less colour
// fonts. Writer takes a colour emoji face for such characters where one is installed, and a PDF it writes
// then holds colour bitmaps that fax and print rasterisers draw as nothing; without it, fallback finds an
// outline face (VL Gothic and DejaVu Sans carry some emoji) or draws the missing-glyph box.
QByteArray fontConfig() {
    QString base = env("FONTCONFIG_FILE");
    if (base.isEmpty() || !QFileInfo(base).isAbsolute()) base = u"/etc/fonts/fonts.conf"_s;
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
           "  <include ignore_missing=\"yes\">" +
           base.toHtmlEscaped().toUtf8() +
           "</include>\n"
           "  <selectfont><rejectfont><pattern><patelt name=\"color\"><bool>true</bool></patelt></pattern>"
           "</rejectfont></selectfont>\n</fontconfig>\n";
}

QString randomHex() { return QString::number(QRandomGenerator::system()->generate64(), 16); }

// The pipe name carries uid and pid, so leftovers of dead processes are recognised.
QString pipePrefix() { return u"lumaro-"_s + QString::number(::getuid()) + u'-'; }

// "OSL_PIPE_<uid>_<name>" in the folder LibreOffice's sal puts named pipes in.
QString socketName(const QString& pipe) { return u"OSL_PIPE_"_s + QString::number(::getuid()) + u'_' + pipe; }

// Removes profiles and sockets of Lumaro processes that no longer run (killed before they could clean up).
void removeLeftovers(const QString& base) {
    files::removeFoldersOfEndedProcesses(base);
    const QDir sockets(pipeSocketFolder());
    const QString prefix = socketName(pipePrefix());
    for (const QString& entry : sockets.entryList({prefix + u'*'}, QDir::System | QDir::Files | QDir::Hidden)) {
        bool ok = false;
        const qint64 pid = entry.mid(prefix.size()).section(u'-', 0, 0).toLongLong(&ok);
        if (!ok || pid == ::getpid() || files::processRuns(pid)) continue;
        const QString path = sockets.filePath(entry);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == ::getuid() && S_ISSOCK(st.st_mode))
            ::unlink(QFile::encodeName(path).constData());
    }
}

// The fields of a lock file's entry ("user,system user,host,time,profile URL;"); commas and semicolons
// inside a field are escaped with a backslash.
QStringList lockFields(const QByteArray& entry) {
    QStringList fields{QString()};
    const QString text = QString::fromUtf8(entry);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) fields.last() += text.at(++i);
        else if (c == u';') break;
        else if (c == u',') fields << QString();
        else fields.last() += c;
    }
    return fields;
}

QString tail(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return QString::fromLocal8Bit(all.right(600)).trimmed();
}

}  // namespace

QString programFolder() {
    const QString set = env("LUMARO_OFFICE_PROGRAM");
    return set.isEmpty() ? QStringLiteral(LUMARO_LO_PROGRAM) : set;
}

bool hasDisplay() {
    if (env("DISPLAY").isEmpty() && env("WAYLAND_DISPLAY").isEmpty()) return false;
    return !env("QT_QPA_PLATFORM").startsWith(u"offscreen"_s);
}

QString profileBaseFolder() {
    const QString runtime = env("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid())
        return runtime + u"/lumaro-office"_s;
    return QDir::tempPath() + u"/lumaro-office-"_s + QString::number(::getuid());
}

QString lockFileOf(const QString& file) {
    const QFileInfo info(file);
    return info.path() + u"/.~lock."_s + info.fileName() + u'#';
}

bool removeStaleLock(const QString& file) {
    const QString lock = lockFileOf(file);
    QFile f(lock);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QStringList fields = lockFields(f.read(64 * 1024));
    f.close();
    if (fields.size() < 5) return false;
    const QString host = fields[2].trimmed(), here = QSysInfo::machineHostName();
    if (host.compare(here, Qt::CaseInsensitive) != 0 && host.section(u'.', 0, 0).compare(here.section(u'.', 0, 0), Qt::CaseInsensitive) != 0)
        return false;
    // "<base>/<pid>-<random>/profile", as launch() makes it.
    const QString profile = QDir::cleanPath(QUrl(fields[4].trimmed()).toLocalFile());
    const QFileInfo folder(QFileInfo(profile).path());
    if (profile.isEmpty() || QFileInfo(profile).fileName() != u"profile"_s ||
        QDir::cleanPath(folder.path()) != QDir::cleanPath(profileBaseFolder()))
        return false;
    bool ok = false;
    const qint64 pid = folder.fileName().section(u'-', 0, 0).toLongLong(&ok);
    if (!ok || pid == ::getpid() || files::processRuns(pid)) return false;
    return QFile::remove(lock);
}

// sal's rule for named pipes: /tmp when writable, else /var/tmp.
QString pipeSocketFolder() {
    if (::access("/tmp", W_OK) == 0) return u"/tmp"_s;
    return u"/var/tmp"_s;
}

Soffice::~Soffice() {
    if (pid_ > 0 && alive()) kill();
    removeFiles();
}

void Soffice::launch() {
    const QString program = programFolder() + u"/soffice.bin"_s;
    if (!QFileInfo(program).isExecutable())
        throw Error(NotInstalled, u"LibreOffice が見つかりません（"_s + program +
                                      u" がありません）。文書の編集には LibreOffice Writer が必要です。"_s);
    const QString version = installedVersion();

    const QString base = profileBaseFolder();
    ensurePrivateFolder(base);
    removeLeftovers(base);

    const QString unique = QString::number(::getpid()) + u'-' + randomHex();
    folder_ = base + u'/' + unique;
    ensurePrivateFolder(folder_);
    const QString user = folder_ + u"/profile/user"_s;
    if (!QDir().mkpath(user)) throw Error(NotInstalled, user + u" を作れません。"_s);
    QFile seed(u":/office-profile/registrymodifications.xcu"_s);
    QFile copy(user + u"/registrymodifications.xcu"_s);
    if (!seed.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        throw Error(NotInstalled, u"LibreOffice のプロファイルを書けません: "_s + copy.fileName());
    QByteArray text = seed.readAll();
    // Without a version, the value stays empty and soffice only starts slower.
    text.replace("@LAST_VERSION@", version.toUtf8());
    copy.write(text);
    copy.close();
    QFile fonts(folder_ + u"/fonts.conf"_s);
    if (!fonts.open(QIODevice::WriteOnly) || fonts.write(fontConfig()) < 0)
        throw Error(NotInstalled, u"LibreOffice のフォント設定を書けません: "_s + fonts.fileName());
    fonts.close();

    pipe_ = pipePrefix() + QString::number(::getpid()) + u'-' + randomHex();
    socket_ = pipeSocketFolder() + u'/' + socketName(pipe_);
    headless_ = !hasDisplay();
    spawn();
}

bool Soffice::wantsRestart() const {
    // What oosplash does for the `soffice` script: soffice.bin asks to be started again (81: after it made
    // the profile; 79: after a crash with recovery).
    return exited_ && WIFEXITED(status_) && (WEXITSTATUS(status_) == 81 || WEXITSTATUS(status_) == 79);
}

void Soffice::spawn() {
    const QString program = programFolder() + u"/soffice.bin"_s;
    // Everything the child needs is prepared before the fork: after it only async-signal-safe calls.
    const std::string bin = QFile::encodeName(program).toStdString();
    std::vector<std::string> args = {
        bin,
        "-env:UserInstallation=file://" + QUrl::toPercentEncoding(folder_ + u"/profile"_s, "/").toStdString(),
        "--accept=pipe,name=" + pipe_.toStdString() + ";urp;StarOffice.ComponentContext",
        headless_ ? "--headless" : "--invisible",
        "--norestore", "--nologo", "--nodefault", "--nolockcheck", "--nofirststartwizard"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment as it stands, with the font configuration of its own (fontConfig).
    std::vector<std::string> environment = {"FONTCONFIG_FILE=" + QFile::encodeName(folder_ + u"/fonts.conf"_s).toStdString()};
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "FONTCONFIG_FILE=", 16) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string log = QFile::encodeName(folder_ + u"/soffice.log"_s).toStdString();
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) throw Error(NotInstalled, u"LibreOffice を起動できません (fork)。"_s);
    if (pid == 0) {
        ::setpgid(0, 0);
        // Dies with the thread that started it (the worker, which lives as long as the process uses it).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::umask(077);  // the profile, the log and the pipe's socket: ours only
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (in >= 0) ::dup2(in, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execve(bin.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    pid_ = pid;
    exited_ = false;
    status_ = 0;
}

QString Soffice::connectUrl() const { return u"uno:pipe,name="_s + pipe_ + u";urp;StarOffice.ComponentContext"_s; }

void Soffice::checkSocket() const {
    struct stat st {};
    const QByteArray path = QFile::encodeName(socket_);
    if (::lstat(path.constData(), &st) != 0) throw Error(Failed, socket_ + u" がありません。"_s);
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        throw Error(Failed, socket_ + u" は LibreOffice のパイプではないか、別のユーザーのものです。"_s);
    // Connecting to a socket takes write permission on it.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw Error(Failed, socket_ + u" に他のユーザーが接続できます。"_s);
}

bool Soffice::alive() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited_ = true;
        status_ = status;
        return false;
    }
    return true;
}

bool Soffice::waitForExit(int ms) {
    for (int waited = 0; alive(); waited += 10) {
        if (waited >= ms) return false;
        QThread::msleep(10);
    }
    return true;
}

void Soffice::kill() {
    if (pid_ <= 0) return;
    // Only while it is not reaped: its number (and group) cannot have been reused before that.
    if (exited_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
    exited_ = true;
}

void Soffice::removeFiles() {
    if (!socket_.isEmpty()) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(socket_);
        if (::lstat(path.constData(), &st) == 0 && st.st_uid == ::getuid() && S_ISSOCK(st.st_mode))
            ::unlink(path.constData());
    }
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

QString Soffice::exitDescription() const {
    QString why;
    if (!exited_) why = u"応答がありません"_s;
    else if (WIFEXITED(status_)) why = u"終了コード "_s + QString::number(WEXITSTATUS(status_));
    else if (WIFSIGNALED(status_)) why = u"シグナル "_s + QString::number(WTERMSIG(status_));
    const QString printed = tail(folder_ + u"/soffice.log"_s);
    return printed.isEmpty() ? why : why + u": "_s + printed;
}

}  // namespace office::lo
