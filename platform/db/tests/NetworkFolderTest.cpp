// A book in a folder on a file server, reached as a file server's clients reach it: one folder served by a
// private sshd on 127.0.0.1 and mounted twice with sshfs, two mounts that share neither locks nor page cache.
// The book is written from one program at a time, the other refused in words, without the engine's shared
// index (the rollback journal); a killed program's book is taken over whole.
#include "platform/db/BookGuard.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

db::Connection connect(const QString& path) { return db::Connection(db::makeConnectionString(path, u"pw"_s)); }

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The share: a private sshd serving `served`, mounted at two places.
class Share {
  public:
    // Empty when the share is mounted twice; otherwise why not.
    QString start() {
        const QString sshd = u"/usr/sbin/sshd"_s;
        const QString sshfs = QStandardPaths::findExecutable(u"sshfs"_s);
        if (!QFile::exists(u"/dev/fuse"_s)) return u"no /dev/fuse: this machine offers no FUSE"_s;
        if (!QFile::exists(sshd) || sshfs.isEmpty()) return u"sshd or sshfs is not installed"_s;
        QDir(dir_.path()).mkpath(u"served"_s);
        QDir(dir_.path()).mkpath(u"a"_s);
        QDir(dir_.path()).mkpath(u"b"_s);
        const QString key = dir_.filePath(u"key"_s);
        const QString hostKey = dir_.filePath(u"host_key"_s);
        if (QProcess::execute(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, u""_s, u"-f"_s, key}) != 0 ||
            QProcess::execute(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, u""_s, u"-f"_s, hostKey}) != 0)
            return u"ssh-keygen failed"_s;
        QFile::copy(key + u".pub"_s, dir_.filePath(u"authorized_keys"_s));
        QDir().mkpath(u"/run/sshd"_s);  // the privilege separation folder sshd expects
        port_ = freePort();
        QFile config(dir_.filePath(u"sshd_config"_s));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("ListenAddress 127.0.0.1\nPort %1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                    "StrictModes no\nUsePAM no\nPidFile none\nPermitRootLogin prohibit-password\n"
                                    "Subsystem sftp internal-sftp\n")
                         .arg(port_)
                         .arg(hostKey, dir_.filePath(u"authorized_keys"_s))
                         .toUtf8());
        config.close();
        sshd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sshd_.start(sshd, {u"-D"_s, u"-e"_s, u"-f"_s, config.fileName()});
        if (!sshd_.waitForStarted()) return u"sshd did not start"_s;
        const passwd* pw = getpwuid(geteuid());
        const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "root");
        for (const char* at : {"a", "b"}) {
            bool mounted = false;
            for (int tries = 0; tries < 50 && !mounted; ++tries) {
                mounted = QProcess::execute(sshfs, {user + u"@127.0.0.1:"_s + dir_.filePath(u"served"_s),
                                                    dir_.filePath(QString::fromLatin1(at)), u"-p"_s,
                                                    QString::number(port_), u"-o"_s,
                                                    u"IdentityFile="_s + key +
                                                        u",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                                        u"cache=no,BatchMode=yes"_s}) == 0;
                if (!mounted) QThread::msleep(100);
            }
            if (!mounted) return u"sshfs could not mount the private share"_s;
            mounts_ << dir_.filePath(QString::fromLatin1(at));
        }
        return {};
    }
    ~Share() {
        for (const QString& m : mounts_)
            if (QProcess::execute(u"fusermount3"_s, {u"-u"_s, m}) != 0) QProcess::execute(u"umount"_s, {u"-l"_s, m});
        sshd_.kill();
        sshd_.waitForFinished();
    }
    QString a(const QString& name) const { return mounts_.value(0) + u'/' + name; }
    QString b(const QString& name) const { return mounts_.value(1) + u'/' + name; }
    QString served(const QString& name) const { return dir_.filePath(u"served/"_s + name); }

  private:
    QTemporaryDir dir_;
    QProcess sshd_;
    int port_ = 0;
    QStringList mounts_;
};

// What stands beside the book on the server, its journal only while it holds a commit to undo (an emptied
// one stays, as the rollback journal leaves it).
QStringList besideTheBook(const Share& share) {
    const QDir d(QFileInfo(share.served(u"book.lmdb"_s)).absolutePath());
    QStringList found;
    for (const QString& n : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)) {
        QFile f(d.filePath(n));
        if (n == u"book.lmdb-journal"_s && f.open(QIODevice::ReadOnly) && (f.size() == 0 || f.read(1) == QByteArray(1, 0)))
            continue;
        found << n;
    }
    return found;
}

}  // namespace

TEST(NetworkFolder, ABookOnAShareIsWrittenByOneProgramAtATimeWithoutASharedIndex) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    EXPECT_TRUE(db::isNetworkFolder(QFileInfo(share.a(u"x"_s)).absolutePath()));
    EXPECT_EQ(db::fileSystemOf(QFileInfo(share.a(u"x"_s)).absolutePath()), u"fuse.sshfs"_s);

    const QString book = share.a(u"book.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
    {
        db::Connection c = connect(book);
        c.execute(u"CREATE TABLE T (N LONG)"_s);
        c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
        EXPECT_EQ(c.scalar(u"PRAGMA journal_mode"_s).toString(), u"truncate"_s);
        EXPECT_FALSE(QFileInfo::exists(share.served(u"book.lmdb-shm"_s))) << "an index shared through the server";
        EXPECT_TRUE(QFileInfo::exists(share.served(u"book.lmdb-lock/owner"_s)));

        // Another program, through the other mount, is refused while this one has it.
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t other = fork();
        if (other == 0) {
            QByteArray answer = "opened";
            try {
                connect(share.b(u"book.lmdb"_s)).execute(u"INSERT INTO T (N) VALUES (2)"_s);
            } catch (const db::Error& e) {
                answer = e.cause() == db::Error::Cause::InUse ? "InUse" : e.message().toUtf8();
            }
            if (write(told[1], answer.constData(), size_t(answer.size())) != answer.size()) _exit(1);
            _exit(0);
        }
        ASSERT_EQ(waitpid(other, nullptr, 0), other);
        char text[512];
        const ssize_t n = read(told[0], text, sizeof text);
        EXPECT_EQ(QByteArray(text, n > 0 ? int(n) : 0), "InUse");
        close(told[0]);
        close(told[1]);
        c.execute(u"INSERT INTO T (N) VALUES (3)"_s);
    }
    EXPECT_EQ(besideTheBook(share), QStringList{u"book.lmdb"_s}) << "a live journal, index or guard left";

    // A program killed over the book through one mount; the next, through the other, takes it over whole.
    const pid_t killed = fork();
    if (killed == 0) {
        db::Connection c = connect(book);
        for (int n = 10; n < 60; ++n) c.execute(u"INSERT INTO T (N) VALUES (?)"_s, {n});
        c.beginTrans();
        c.execute(u"INSERT INTO T (N) VALUES (999)"_s);  // never committed
        _exit(0);
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    {
        db::Connection c = connect(share.b(u"book.lmdb"_s));
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 52);
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T WHERE N = 999"_s).toInt(), 0);
        EXPECT_EQ(c.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    }
    EXPECT_EQ(besideTheBook(share), QStringList{u"book.lmdb"_s});
}
