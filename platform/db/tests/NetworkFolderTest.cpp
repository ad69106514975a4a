// A book in a folder on a file server, reached as a file server's clients reach it: one folder served by a
// private sshd on 127.0.0.1 and mounted twice with sshfs, two mounts that share neither locks nor page cache.
// The book is written from one program at a time, the other refused in words, without the engine's shared
// index (the rollback journal); a killed program's book is taken over whole. Two machines take turns with it
// through sshfs with its cache and through Samba (a private smbd, two smbnetfs mounts); a read-only share is
// read; a holder whose guard another machine removed writes nothing more.
#include "platform/db/BookGuard.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"
#include "platform/db/FolderKind.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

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

// Why a share served by `server` and mounted by the FUSE `client` cannot be made here; empty when it can.
QString missingParts(const QString& server, const QString& client) {
    if (!QFile::exists(u"/dev/fuse"_s)) return u"no /dev/fuse: this machine offers no FUSE"_s;
    if (!QFile::exists(server) || QStandardPaths::findExecutable(client).isEmpty())
        return server + u" or "_s + client + u" is not installed"_s;
    return {};
}

// The share: a private sshd serving `served`, mounted at two places.
class Share {
  public:
    // Empty when the share is mounted twice; otherwise why not.
    QString start() {
        const QString sshd = u"/usr/sbin/sshd"_s;
        if (const QString missing = missingParts(sshd, u"sshfs"_s); !missing.isEmpty()) return missing;
        QDir(dir_.path()).mkpath(u"served"_s);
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
        for (const char* at : {"a", "b"})
            if (!mount(QString::fromLatin1(at), {u"cache=no"_s})) return u"sshfs could not mount the private share"_s;
        return {};
    }
    // Mounts the share once more at `at`, with sshfs's options beside the key's.
    bool mount(const QString& at, const QStringList& options) {
        QDir(dir_.path()).mkpath(at);
        const passwd* pw = getpwuid(geteuid());
        const QString user = QString::fromLocal8Bit(pw ? pw->pw_name : "root");
        const QString sshfs = QStandardPaths::findExecutable(u"sshfs"_s);
        QStringList all{u"IdentityFile="_s + dir_.filePath(u"key"_s), u"StrictHostKeyChecking=no"_s,
                        u"UserKnownHostsFile=/dev/null"_s, u"BatchMode=yes"_s};
        all << options;
        for (int tries = 0; tries < 50; ++tries) {
            if (QProcess::execute(sshfs, {user + u"@127.0.0.1:"_s + dir_.filePath(u"served"_s), dir_.filePath(at),
                                          u"-p"_s, QString::number(port_), u"-o"_s, all.join(u',')}) == 0) {
                mounts_ << dir_.filePath(at);
                return true;
            }
            QThread::msleep(100);
        }
        return false;
    }
    QString at(const QString& mount, const QString& name = {}) const {
        return dir_.filePath(name.isEmpty() ? mount : mount + u'/' + name);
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

// A Samba share: a private smbd on 127.0.0.1 serving `served` to guests, reached through two smbnetfs mounts
// (FUSE clients of their own, as two machines' would be).
class SambaShare {
  public:
    QString start() {
        const QString smbd = u"/usr/sbin/smbd"_s;
        if (const QString missing = missingParts(smbd, u"smbnetfs"_s); !missing.isEmpty()) return missing;
        const QString smbnetfs = QStandardPaths::findExecutable(u"smbnetfs"_s);
        const QDir d(dir_.path());
        for (const char* sub : {"served", "private", "lock", "state", "cache", "pid", "log", "home/.smb"})
            d.mkpath(QString::fromLatin1(sub));
        port_ = freePort();
        const QString path = dir_.path();
        writeText(d.filePath(u"smb.conf"_s),
                  QStringLiteral("[global]\nnetbios name = LMTEST\nserver role = standalone server\nsmb ports = %1\n"
                                 "interfaces = 127.0.0.1\nbind interfaces only = yes\nprivate dir = %2/private\n"
                                 "lock directory = %2/lock\nstate directory = %2/state\ncache directory = %2/cache\n"
                                 "pid directory = %2/pid\nlog file = %2/log/log.%m\ndisable spoolss = yes\n"
                                 "load printers = no\nprintcap name = /dev/null\nmap to guest = Bad User\n"
                                 "guest account = root\nserver min protocol = SMB2\n"
                                 "[books]\npath = %2/served\nread only = no\nguest ok = yes\nforce user = root\n")
                      .arg(port_)
                      .arg(path));
        const QString config = d.filePath(u"home/.smb/smbnetfs.conf"_s);
        writeText(config, u"host 127.0.0.1\nauth \"guest\" \"\"\n"_s);
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
        smbd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        smbd_.start(smbd, {u"--foreground"_s, u"--configfile="_s + d.filePath(u"smb.conf"_s)});
        if (!smbd_.waitForStarted()) return u"smbd did not start"_s;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, d.filePath(u"home"_s));
        for (const char* at : {"a", "b"}) {
            d.mkpath(QString::fromLatin1(at));
            QProcess mount;
            mount.setProcessEnvironment(env);
            mount.start(smbnetfs, {d.filePath(QString::fromLatin1(at)), u"-o"_s,
                                   u"config="_s + config + u",smb_query_browsers=false"_s});
            if (!mount.waitForFinished() || mount.exitCode() != 0) return u"smbnetfs could not mount the share"_s;
            mounts_ << d.filePath(QString::fromLatin1(at));
        }
        // The share answers once smbd listens: a file is made and removed through each mount.
        for (int tries = 0; tries < 100; ++tries) {
            bool both = true;
            for (int n = 0; n < 2 && both; ++n) {
                QFile probe(folder(n) + u"/probe"_s);
                both = probe.open(QIODevice::WriteOnly);
                probe.close();
                QFile::remove(served() + u"/probe"_s);  // on the server: the client may still hold it a while
            }
            if (both) return {};
            QThread::msleep(100);
        }
        return u"the private Samba share did not answer"_s;
    }
    ~SambaShare() {
        for (const QString& m : mounts_)
            if (QProcess::execute(u"fusermount3"_s, {u"-u"_s, m}) != 0) QProcess::execute(u"umount"_s, {u"-l"_s, m});
        smbd_.terminate();
        if (!smbd_.waitForFinished(3000)) smbd_.kill();
        smbd_.waitForFinished();
    }
    // The share's folder as mount n shows it.
    QString folder(int n) const { return mounts_.value(n) + u"/127.0.0.1:"_s + QString::number(port_) + u"/books"_s; }
    QString served() const { return dir_.filePath(u"served"_s); }

  private:
    static void writeText(const QString& path, const QString& text) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    }
    QTemporaryDir dir_;
    QProcess smbd_;
    int port_ = 0;
    QStringList mounts_;
};

// What stands beside the book on the server, its journal only while it holds a commit to undo (an emptied
// one stays, as the rollback journal leaves it).
QStringList besideTheBook(const QString& served) {
    const QDir d(served);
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
    EXPECT_EQ(besideTheBook(share.served(QString())), QStringList{u"book.lmdb"_s}) << "a live journal, index or guard left";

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
    EXPECT_EQ(besideTheBook(share.served(QString())), QStringList{u"book.lmdb"_s});
}

namespace {

// Two machines take turns with the book: while one has it, the other tries to open it again and again (each
// try looks at the guard); the one that has it closes it cleanly, and the other opens it soon after. Nothing
// is left beside the book on the server.
void takeTurns(const QString& first, const QString& second, const QString& served) {
    db::catalog::createDatabase(db::makeConnectionString(first + u"/book.lmdb"_s, u"pw"_s));
    connect(first + u"/book.lmdb"_s).execute(u"CREATE TABLE T (N LONG)"_s);
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE(turn);
        const QString holder = (turn % 2 ? second : first) + u"/book.lmdb"_s;
        const QString other = (turn % 2 ? first : second) + u"/book.lmdb"_s;
        std::optional<db::Connection> held(connect(holder));
        held->execute(u"INSERT INTO T (N) VALUES (?)"_s, {turn});
        int tried[2];
        ASSERT_EQ(pipe(tried), 0);
        const pid_t looker = fork();
        if (looker == 0) {
            // Tries until it opens (or half a minute has passed); says at once when it was first refused.
            bool said = false;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 30000) {
                try {
                    connect(other).execute(u"INSERT INTO T (N) VALUES (100)"_s);
                    _exit(said ? 0 : 3);
                } catch (const db::Error& e) {
                    if (e.cause() != db::Error::Cause::InUse) _exit(4);
                }
                if (!said) {
                    const char byte = 0;
                    said = write(tried[1], &byte, 1) == 1;
                }
                QThread::msleep(5);
            }
            _exit(2);
        }
        char byte = 0;
        ASSERT_EQ(read(tried[0], &byte, 1), 1);
        QThread::msleep(200);
        // The other machine is reading the guard as it is let go (a look over a slow network), and lets go of
        // it a moment later.
        QFile looked(other + u"-lock/owner"_s);
        ASSERT_TRUE(looked.open(QIODevice::ReadOnly));
        std::thread readDone([&looked] {
            QThread::msleep(300);
            looked.close();
        });
        QElapsedTimer sinceClose;
        held.reset();
        sinceClose.start();
        readDone.join();
        int status = 0;
        ASSERT_EQ(waitpid(looker, &status, 0), looker);
        close(tried[0]);
        close(tried[1]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_LT(sinceClose.elapsed(), 8000) << "opened only long after the book was let go";
        EXPECT_EQ(besideTheBook(served), QStringList{u"book.lmdb"_s});
    }
    EXPECT_EQ(connect(first + u"/book.lmdb"_s).scalar(u"SELECT COUNT(*) FROM T WHERE N = 100"_s).toInt(), 6);
}

}  // namespace

// Through sshfs with its default cache, which goes on showing a removed guard for about 20 s.
TEST(NetworkFolder, OnAnSshfsShareWithItsCacheMachinesTakeTurnsWithTheBook) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(share.mount(u"c"_s, {}) && share.mount(u"d"_s, {}));
    takeTurns(share.at(u"c"_s), share.at(u"d"_s), share.served(QString()));
}

// Through Samba, which refuses to remove a file or folder another client has open.
TEST(NetworkFolder, OnASambaShareMachinesTakeTurnsWithTheBook) {
    SambaShare share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    takeTurns(share.folder(0), share.folder(1), share.served());
}

// A share this program may only read, where no guard can be made and none stands: the book is opened for
// reading and says so; one where another machine's guard stands is refused.
TEST(NetworkFolder, ABookOnAShareThatCannotBeWrittenIsOpenedForReading) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString book = share.a(u"book.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
    connect(book).execute(u"CREATE TABLE T (N LONG)"_s);
    connect(book).execute(u"INSERT INTO T (N) VALUES (1)"_s);
    ASSERT_TRUE(share.mount(u"r"_s, {u"ro"_s, u"cache=no"_s}));
    const QString readOnly = share.at(u"r"_s, u"book.lmdb"_s);
    {
        db::Connection c = connect(readOnly);
        EXPECT_TRUE(c.isReadOnly());
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
        try {
            c.execute(u"INSERT INTO T (N) VALUES (2)"_s);
            ADD_FAILURE() << "written on a read-only share";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.cause(), db::Error::Cause::ReadOnly) << e.message().toStdString();
        }
    }
    db::Connection writer = connect(book);
    const pid_t other = fork();
    if (other == 0) {
        try {
            connect(readOnly);
        } catch (const db::Error& e) {
            _exit(e.cause() == db::Error::Cause::InUse ? 0 : 1);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "read while another machine may be writing";
}

// Another machine's user removed the guard of the machine that has the book (a wrong Yes) and opened it:
// the first writes nothing more, in words, and its close leaves the other's guard.
TEST(NetworkFolder, AHolderWhoseGuardAnotherMachineRemovedWritesNothingMore) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString book = share.a(u"book.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
    std::optional<db::Connection> first(connect(book));
    first->execute(u"CREATE TABLE T (N LONG)"_s);
    const pid_t other = fork();
    if (other == 0) {
        const std::optional<db::BookHolder> seen = db::otherHolder(share.b(u"book.lmdb"_s));
        if (!seen || !db::breakGuard(share.b(u"book.lmdb"_s), *seen)) _exit(1);
        try {
            db::Connection second = connect(share.b(u"book.lmdb"_s));
            second.execute(u"INSERT INTO T (N) VALUES (2)"_s);
            QThread::msleep(500);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    QThread::msleep(300);
    try {
        first->execute(u"INSERT INTO T (N) VALUES (1)"_s);
        ADD_FAILURE() << "written beside another machine";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(u"書き込みません"_s)) << e.message().toStdString();
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    first.reset();
    db::Connection c = connect(book);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T WHERE N = 1"_s).toInt(), 0);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T WHERE N = 2"_s).toInt(), 1);
}

// One program opens a book through one mount, another book, and the first book again through the second
// mount, all within one second: each way to the first book shares its one hold, and the other book has its
// own, so closing the first way leaves the book guarded while the second still writes.
TEST(NetworkFolder, TwoWaysToOneBookBesideAnotherBookKeepOneHoldOfTheirOwn) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    for (const char* name : {"y.lmdb", "x.lmdb"}) {
        const QString book = share.a(QString::fromLatin1(name));
        db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
        connect(book).execute(u"CREATE TABLE T (N LONG)"_s);
    }
    const auto since = [&](const QString& book) {
        QFile owner(share.served(book + u"-lock/owner"_s));
        if (!owner.open(QIODevice::ReadOnly)) return QByteArray();
        for (const QByteArray& line : owner.readAll().split('\n'))
            if (line.startsWith("since=")) return line;
        return QByteArray();
    };
    // Tried until the three openings fall within one second, as they almost always do.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Another program, started before this one holds anything (a child shares what its parent holds).
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t outsider = fork();
        if (outsider == 0) {
            char byte = 0;
            if (read(go[0], &byte, 1) != 1 || byte == 0) _exit(3);
            try {
                connect(share.a(u"y.lmdb"_s)).execute(u"INSERT INTO T (N) VALUES (2)"_s);
            } catch (const db::Error& e) {
                _exit(e.cause() == db::Error::Cause::InUse ? 0 : 1);
            }
            _exit(2);
        }
        std::optional<db::Connection> first(connect(share.a(u"y.lmdb"_s)));
        db::Connection other = connect(share.a(u"x.lmdb"_s));
        db::Connection second = connect(share.b(u"y.lmdb"_s));
        const bool oneSecond = since(u"y.lmdb"_s) == since(u"x.lmdb"_s);
        if (oneSecond) {
            first.reset();
            EXPECT_TRUE(QFileInfo::exists(share.served(u"y.lmdb-lock/owner"_s))) << "released while open another way";
        }
        const char byte = oneSecond ? 1 : 0;
        ASSERT_EQ(write(go[1], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(outsider, &status, 0), outsider);
        close(go[0]);
        close(go[1]);
        if (!oneSecond) continue;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "another program opened the book";
        second.execute(u"INSERT INTO T (N) VALUES (1)"_s);
        return;
    }
    GTEST_SKIP() << "the openings never fell within one second";
}

// A transaction begun before another machine's user removed the guard (a wrong Yes) and wrote: its commit is
// refused, and the other machine's commits stay.
TEST(NetworkFolder, ATransactionBegunBeforeAnotherMachinesYesDoesNotWipeItsCommits) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString book = share.a(u"book.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(book, u"pw"_s));
    db::Connection first = connect(book);
    first.execute(u"CREATE TABLE T (N LONG)"_s);
    first.beginTrans();
    for (int n = 0; n < 50; ++n) first.execute(u"INSERT INTO T (N) VALUES (7)"_s);
    const pid_t other = fork();
    if (other == 0) {
        const std::optional<db::BookHolder> seen = db::otherHolder(share.b(u"book.lmdb"_s));
        if (!seen || !db::breakGuard(share.b(u"book.lmdb"_s), *seen)) _exit(1);
        try {
            db::Connection second = connect(share.b(u"book.lmdb"_s));
            for (int n = 0; n < 3; ++n) second.execute(u"INSERT INTO T (N) VALUES (2)"_s);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    try {
        first.commitTrans();
        ADD_FAILURE() << "committed over another machine's commits";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.cause(), db::Error::Cause::InUse);
        EXPECT_TRUE(e.message().contains(u"書き込みません"_s)) << e.message().toStdString();
    }
    first.close();
    db::Connection c = connect(share.b(u"book.lmdb"_s));
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T WHERE N = 2"_s).toInt(), 3);
    EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T WHERE N = 7"_s).toInt(), 0);
    EXPECT_EQ(c.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

// A book last used on a local disk (WAL mode), put on a share and read through a read-only mount: read as it
// stands, nothing made beside it on the server.
TEST(NetworkFolder, ABookInWalModeOnAReadOnlyShareIsRead) {
    Share share;
    const QString why = share.start();
    if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
    QTemporaryDir local;
    const QString made = local.filePath(u"book.lmdb"_s);
    db::catalog::createDatabase(db::makeConnectionString(made, u"pw"_s));
    {
        db::Connection c = connect(made);
        c.execute(u"CREATE TABLE T (N LONG)"_s);
        c.execute(u"INSERT INTO T (N) VALUES (1)"_s);
        EXPECT_EQ(c.scalar(u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
    }
    ASSERT_TRUE(QFile::copy(made, share.served(u"book.lmdb"_s)));
    ASSERT_TRUE(share.mount(u"r"_s, {u"ro"_s, u"cache=no"_s}));
    {
        db::Connection c = connect(share.at(u"r"_s, u"book.lmdb"_s));
        EXPECT_TRUE(c.isReadOnly());
        EXPECT_EQ(c.scalar(u"SELECT COUNT(*) FROM T"_s).toInt(), 1);
    }
    EXPECT_EQ(besideTheBook(share.served(QString())), QStringList{u"book.lmdb"_s});
}

