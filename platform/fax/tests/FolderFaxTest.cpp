#include "platform/fax/FolderFaxProgram.h"
#include "platform/fax/testing/EarlierJobFile.h"
#include "platform/files/testing/AddressSanitizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class FolderFax : public ::testing::Test {
protected:
    void SetUp() override {
        QFile pdf(source.filePath(u"doc.pdf"_s));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 test document\n");
    }
    fax::FolderFaxSettings settings(bool wait = false) const { return {folder.path(), wait, 10}; }
    QString read(const QString& name) const {
        QFile f(folder.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static fax::Recipient recipient() {
        return {u"03-1234-5678"_s, u"taro@example.jp"_s, u"山田 太郎 "_s, u"様"_s, u"ルマロ商事\r\nX=1"_s,
                u"営業部"_s, u"部長"_s, u"03-9999-0000"_s, QString()};
    }
    QStringList entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir folder;
    QTemporaryDir source;
};

// What work says, run in a child of its own: its address space cut to what it uses and 64 MiB more (not
// under the address sanitizer, which reserves more than that), and killed when it has not ended within 20 s,
// so that a reader that waits for ever or reads without end fails the test instead of hanging it.
std::string inGuardedChild(const std::function<std::string()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        ::close(channel[0]);
#ifndef LM_ADDRESS_SANITIZER
        QFile statm(u"/proc/self/statm"_s);
        statm.open(QIODevice::ReadOnly);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE) + (64 << 20));
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        std::string said;
        try {
            said = work();
        } catch (const std::exception& e) {
            said = std::string("exception: ") + e.what();
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string said;
    pollfd reading{channel[0], POLLIN, 0};
    bool hung = false;
    for (;;) {
        if (::poll(&reading, 1, 20000) <= 0) {
            hung = true;
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<size_t>(n));
    }
    if (hung) ::kill(child, SIGKILL);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (hung) return "hung";
    if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
    return said;
}

std::string stateText(const fax::RequestState& s) {
    switch (s.kind) {
    case fax::RequestState::Kind::Unknown: return "unknown";
    case fax::RequestState::Kind::Held: return "held";
    case fax::RequestState::Kind::Untraced: return "untraced";
    case fax::RequestState::Kind::Finished: return (s.normal ? "sent " : "failed ") + s.code.toStdString();
    case fax::RequestState::Kind::NotOurs: return "not ours";
    case fax::RequestState::Kind::Vanished: return "vanished";
    }
    return {};
}

}  // namespace

TEST_F(FolderFax, JobFilesAppearWholeUnderTheirNamesWithTheSidecar) {
    fax::FolderFaxProgram program(settings());
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    fax::Sender sender;
    sender.name = u"ルマロ"_s;
    sender.phone = u"0312345678"_s;
    program.setSender(sender);
    const int n = program.request(recipient());
    EXPECT_EQ(n, 1);
    // Nothing is written before the document is handed over.
    EXPECT_FALSE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(n, {})))));
    program.deliver(n, source.filePath(u"doc.pdf"_s));
    EXPECT_EQ(read(u"fax-1.pdf"_s), u"%PDF-1.4 test document\n"_s);
    const QString sidecar = read(u"fax-1.txt"_s);
    EXPECT_TRUE(sidecar.startsWith(u"request=1\nfax=03-1234-5678\nname=山田 太郎\nhonorific=様\n"_s)) << sidecar.toStdString();
    // A line break in data cannot make a line of its own.
    EXPECT_TRUE(sidecar.contains(u"\ncompany=ルマロ商事X=1\n"_s));
    EXPECT_FALSE(sidecar.contains(u"\nX=1"_s));
    EXPECT_TRUE(sidecar.contains(u"\nsender_name=ルマロ\n"_s));
    EXPECT_TRUE(sidecar.contains(u"\ndocument=fax-1.pdf\n"_s));
    // No temporary file is left behind; only the counter and its lock remain beside the job.
    EXPECT_EQ(entries(), (QStringList{u".lumaro-fax-counter"_s, u"fax-1.pdf"_s, u"fax-1.txt"_s}));
    // Handed over counts as sent.
    ASSERT_TRUE(results.wait(2000));
    EXPECT_EQ(results.at(0).at(0).toString(), u"1,NORMAL,0"_s);
}

TEST_F(FolderFax, NumbersGoOnAcrossProgramsAndAWithdrawnRequestWritesNothing) {
    {
        fax::FolderFaxProgram first(settings());
        first.open();
        EXPECT_EQ(first.request(recipient()), 1);
        first.withdraw(1);
        EXPECT_EQ(first.request(recipient()), 2);
    }
    fax::FolderFaxProgram second(settings());
    second.open();
    EXPECT_EQ(second.request(recipient()), 3);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-1.pdf"_s)));
    EXPECT_THROW(second.deliver(1, source.filePath(u"doc.pdf"_s)), fax::Error);
}

// The folder could not store the job: nothing of it is left there, and the caller is told that nothing more
// can be stored (CannotStore), not that this one request was refused.
TEST_F(FolderFax, ASidecarThatCannotBeWrittenLeavesNoDocument) {
    fax::FolderFaxProgram program(settings());
    program.open();
    const int n = program.request(recipient());
    // Something in the sidecar's place that a file cannot replace.
    ASSERT_TRUE(QDir(folder.path()).mkdir(fax::FolderFaxProgram::sidecarName(fax::FolderFaxProgram::jobName(n, {}))));
    try {
        program.deliver(n, source.filePath(u"doc.pdf"_s));
        FAIL() << "delivered";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::CannotStore);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(n, {})))));
}

TEST_F(FolderFax, AFolderThatIsNotThereCannotBeOpened) {
    fax::FolderFaxProgram program({folder.filePath(u"missing"_s), false, 10});
    try {
        program.open();
        FAIL() << "opened";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
        EXPECT_TRUE(e.reason().contains(u"missing"_s));
    }
}

TEST_F(FolderFax, OutcomesWrittenBesideTheJobAreReportedAndOpenJobsAreCalledOffOnClose) {
    fax::FolderFaxProgram program(settings(true));
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    for (int i = 0; i < 4; ++i) program.deliver(program.request(recipient()), source.filePath(u"doc.pdf"_s));
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"fax-1.done"_s, "");
    write(u"fax-2.failed"_s, "33 busy\n");
    write(u"fax-3.failed"_s, "no code\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 3; }, 5000));
    QStringList texts;
    for (const auto& r : results) texts << r.at(0).toString();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"1,NORMAL,0"_s, u"2,ERROR,33"_s, u"3,ERROR,99"_s}));
    program.close();
    // Job 4 had no outcome: it is taken back; the others were taken by their sender.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-4.txt"_s)));
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-4.pdf"_s)));
    EXPECT_TRUE(QFile::exists(folder.filePath(u"fax-1.pdf"_s)));
    QTest::qWait(50);
    EXPECT_EQ(results.size(), 3);
}

// Files another program put in the folder under a job's names: a FIFO, a link to /dev/zero or a file of a
// gigabyte (sparse) as a result file, a sidecar or the counter. Nothing waits on them or reads them whole:
// a result file that cannot be read says the fax failed with code 99, a sidecar that cannot be read leaves
// the request unknown, a large sidecar is still read for its first lines, a counter that cannot be read
// stops the numbers instead of reusing them.
TEST_F(FolderFax, HostileFilesInTheFolderNeitherHoldTheRunNorAreReadWhole) {
    enum class Plant { Fifo, LinkToZero, Gigabyte };
    struct Case {
        const char* what;
        QString name;
        Plant plant;
        QByteArray head;  // Gigabyte: the bytes before the hole
        std::string expected;
    };
    const std::string refused = "refused: connection";
    const QList<Case> cases{
        {"result FIFO", u"fax-1.failed"_s, Plant::Fifo, {}, "failed 99"},
        {"result link", u"fax-1.failed"_s, Plant::LinkToZero, {}, "failed 99"},
        {"result gigabyte", u"fax-1.failed"_s, Plant::Gigabyte, {}, "failed 99"},
        {"sidecar FIFO", u"fax-1.txt"_s, Plant::Fifo, {}, "unknown"},
        {"sidecar link", u"fax-1.txt"_s, Plant::LinkToZero, {}, "unknown"},
        {"sidecar gigabyte", u"fax-1.txt"_s, Plant::Gigabyte, "request=1\nfax=03-1234-5678\nname=", "held"},
        {"counter FIFO", u".lumaro-fax-counter"_s, Plant::Fifo, {}, refused},
        {"counter link", u".lumaro-fax-counter"_s, Plant::LinkToZero, {}, refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir drop;
        const QString path = QDir(drop.path()).filePath(c.name);
        switch (c.plant) {
        case Plant::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); break;
        case Plant::LinkToZero: ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path)); break;
        case Plant::Gigabyte: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.head);
            ASSERT_TRUE(f.resize(qint64(1) << 30));
            break;
        }
        }
        const bool counter = c.name.startsWith(u'.');
        const std::string said = inGuardedChild([&] {
            fax::FolderFaxProgram program({drop.path(), true, 10});
            if (!counter) {
                program.open();
                return stateText(program.lookUp(1, u"03-1234-5678"_s, {}));
            }
            try {
                // Such a counter refuses the run as it opens.
                program.open();
                return "request " + std::to_string(program.request(recipient()));
            } catch (const fax::Error& e) {
                return std::string(e.kind() == fax::Error::Kind::Connection ? refused : "refused: this request");
            }
        });
        EXPECT_EQ(said, c.expected);
    }
}

// A run killed before the sidecar was in place leaves a merged letter that no job names, or the letter or its
// sidecar half written under its temporary name: asking after its request removes what it left (the request
// is unknown, so it goes again), while a whole job stays.
TEST_F(FolderFax, WhatARunKilledBeforeItsSidecarLeftGoesWhenItsRequestIsAskedAfter) {
    const struct {
        const char* what;
        QStringList left;  // beside the job's name
    } cases[] = {
        {"the letter without its sidecar", {u".pdf"_s}},
        {"the letter half written", {u".pdf.k2x9qa"_s}},
        {"the sidecar half written", {u".pdf"_s, u".txt.0a1b2c"_s}},
    };
    for (const auto& trial : cases) {
        SCOPED_TRACE(trial.what);
        QTemporaryDir drop;
        const fax::FolderFaxSettings at{drop.path(), false, 10};
        fax::FolderFaxProgram program(at);
        program.open();
        const int whole = program.request(recipient());
        program.deliver(whole, source.filePath(u"doc.pdf"_s));
        const int cut = program.request(recipient());
        const QString job = fax::FolderFaxProgram::jobName(cut, {});
        for (const QString& end : trial.left)
            ASSERT_TRUE(QFile::copy(source.filePath(u"doc.pdf"_s), QDir(drop.path()).filePath(job + end)));

        fax::FolderFaxProgram next(at);
        next.open();
        EXPECT_EQ(stateText(next.lookUp(cut, recipient().faxNumber, {})), "unknown");
        const QString wholeJob = fax::FolderFaxProgram::jobName(whole, {});
        EXPECT_EQ(QDir(drop.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{u".lumaro-fax-counter"_s, wholeJob + u".pdf"_s, wholeJob + u".txt"_s}));
        EXPECT_EQ(stateText(next.lookUp(whole, recipient().faxNumber, {})), "sent 0");
    }
}

namespace {

void writeStale(const QString& dir, const QString& name, const QByteArray& bytes) {
    ASSERT_TRUE(fax::testing::writeEarlierJobFile(QDir(dir).filePath(name), bytes)) << name.toStdString();
}

}  // namespace

// The folder's counter in every state, beside outcome files an earlier job left (fax-1.done, fax-2.failed):
// a request number is never one of theirs, so none of them settles a new request. A counter that is not a
// number within range refuses the run naming it; one at the end of the numbers refuses it too, rather than
// run over.
TEST_F(FolderFax, NoCounterStateReusesANumberWhoseOutcomeLiesInTheFolder) {
    struct Case {
        const char* what;
        std::optional<QByteArray> counter;  // none: no counter file
        int expected;                       // the first number; 0: the run is refused
        const char* reason = "";            // part of the refusal
    };
    const QList<Case> cases{
        {"missing", std::nullopt, 3},
        {"below the folder's files", QByteArray("1\n"), 3},
        {"zero", QByteArray("0\n"), 3},
        {"above them", QByteArray("41\n"), 42},
        {"one before the end", QByteArray("2147483646\n"), 2147483647},
        {"empty", QByteArray(), 0, "番号ではありません"},
        {"blank", QByteArray(" \n"), 0, "番号ではありません"},
        {"not a number", QByteArray("abc\n"), 0, "番号ではありません"},
        {"negative", QByteArray("-5\n"), 0, "番号ではありません"},
        {"beyond the numbers", QByteArray("99999999999\n"), 0, "番号ではありません"},
        {"at the end", QByteArray("2147483647\n"), 0, "上限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir drop;
        const QString counter = fax::testing::plantEarlierJob(drop.path(), c.counter);
        ASSERT_FALSE(counter.isEmpty());
        fax::FolderFaxProgram program({drop.path(), true, 10});
        QSignalSpy results(&program, &fax::FaxProgram::result);
        if (c.expected == 0) {
            try {
                program.open();
                FAIL() << "opened";
            } catch (const fax::Error& e) {
                EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
                EXPECT_TRUE(e.reason().contains(counter)) << e.reason().toStdString();
                EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.reason))) << e.reason().toStdString();
            }
            continue;
        }
        program.open();
        const int n = program.request(recipient());
        EXPECT_EQ(n, c.expected);
        program.deliver(n, source.filePath(u"doc.pdf"_s));
        QTest::qWait(100);
        EXPECT_TRUE(results.isEmpty()) << results.value(0).value(0).toString().toStdString();
        if (c.expected == 2147483647) {
            // The next one would run over: refused, the counter named.
            try {
                program.request(recipient());
                FAIL() << "numbered past the end";
            } catch (const fax::Error& e) {
                EXPECT_TRUE(e.reason().contains(counter)) << e.reason().toStdString();
            }
        }
    }
}

// Without a counter the folder's highest number counts, whatever file carries it.
TEST_F(FolderFax, WithoutACounterNumbersGoOnAboveEveryJobFileInTheFolder) {
    for (const QString& name : {u"fax-7.pdf"_s, u"fax-12.txt.tmp"_s, u"fax-9.done"_s, u"fax-x.pdf"_s, u"other-50.pdf"_s}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fax::FolderFaxProgram program(settings());
    program.open();
    EXPECT_EQ(program.request(recipient()), 13);
    // A counter gone while the run goes on: the folder is read again.
    ASSERT_TRUE(QFile::remove(folder.filePath(u".lumaro-fax-counter"_s)));
    QFile(folder.filePath(u"fax-30.failed"_s)).open(QIODevice::WriteOnly);
    EXPECT_EQ(program.request(recipient()), 31);
    // A number past any request number in a file's name: nothing more can be numbered.
    QFile(folder.filePath(u"fax-99999999999.pdf"_s)).open(QIODevice::WriteOnly);
    fax::FolderFaxProgram next(settings());
    EXPECT_THROW(next.open(), fax::Error);
}

// A sender whose clock lags (or that moves its outcome file in with its time kept) stamps the outcome
// earlier than the letter. Numbers are never used twice in a folder, so the file under the request's number
// is its outcome all the same: reported in the run that handed the job over, and told to a later program
// asking after it.
TEST_F(FolderFax, AnOutcomeStampedBeforeItsLetterIsStillItsOutcome) {
    fax::FolderFaxProgram program(settings(true));
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    const int done = program.request(recipient());
    program.deliver(done, source.filePath(u"doc.pdf"_s));
    const int failed = program.request(recipient());
    program.deliver(failed, source.filePath(u"doc.pdf"_s));
    writeStale(folder.path(), u"fax-%1.done"_s.arg(done), "");
    writeStale(folder.path(), u"fax-%1.failed"_s.arg(failed), "31\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 2; }, 5000));
    QStringList texts;
    for (const auto& r : results) texts << r.at(0).toString();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"%1,NORMAL,0"_s.arg(done), u"%1,ERROR,31"_s.arg(failed)}));
    fax::FolderFaxProgram later(settings(true));
    later.open();
    EXPECT_EQ(stateText(later.lookUp(done, recipient().faxNumber, {})), "sent 0");
    EXPECT_EQ(stateText(later.lookUp(failed, recipient().faxNumber, {})), "failed 31");
}

// A sender that takes both of a request's files away when it takes the job. What a later program says of
// the request depends on whether it was told the hand-over's mark: without it nothing says whether the
// request reached the folder or never did (vanished: the caller asks before sending it again); with it, the
// request waits for its outcome (untraced) while outcomes are awaited and counts as sent otherwise. An
// outcome file under its number settles it with the letter gone, whatever its stamp.
TEST_F(FolderFax, ARequestTheSenderTookAwayIsJudgedByItsHandOverMark) {
    const struct {
        const char* what;
        bool wait;
        bool recalled;
        std::optional<QByteArray> laggingOutcome;  // a fax-<n>.done or .failed stamped before the letter
        const char* state;
    } cases[] = {
        {"no mark", true, false, std::nullopt, "vanished"},
        {"no mark, not awaited", false, false, std::nullopt, "vanished"},
        {"awaited", true, true, std::nullopt, "untraced"},
        {"not awaited", false, true, std::nullopt, "sent 0"},
        {"lagging done", true, true, QByteArray("done"), "sent 0"},
        {"lagging failed", true, true, QByteArray("failed"), "failed 31"},
        {"lagging done, no mark", true, false, QByteArray("done"), "sent 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir drop;
        const fax::FolderFaxSettings s{drop.path(), c.wait, 10};
        QString mark;
        int n = 0;
        {
            fax::FolderFaxProgram program(s);
            program.open();
            n = program.request(recipient());
            program.deliver(n, source.filePath(u"doc.pdf"_s));
            mark = program.handOverMark(n);
            ASSERT_FALSE(mark.isEmpty());
            // The sender takes the job before the run closes: nothing is left to take back.
            QDir away(drop.path());
            ASSERT_TRUE(away.mkdir(u"taken"_s));
            for (const QString& name : {fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(n, {})), fax::FolderFaxProgram::sidecarName(fax::FolderFaxProgram::jobName(n, {}))})
                ASSERT_TRUE(away.rename(name, u"taken/"_s + name));
            program.close();
            EXPECT_TRUE(program.takenBack().isEmpty());
        }
        if (c.laggingOutcome) {
            ASSERT_TRUE(fax::testing::writeEarlierJobFile(
                QDir(drop.path()).filePath(u"fax-%1.%2"_s.arg(n).arg(QString::fromLatin1(*c.laggingOutcome))), "31\n"));
        }
        fax::FolderFaxProgram later(s);
        later.open();
        if (c.recalled) later.recallHandOver(n, mark);
        EXPECT_EQ(stateText(later.lookUp(n, recipient().faxNumber, {})), c.state);
        if (c.laggingOutcome) continue;
        // The sender's own outcome, written after the letter, settles it.
        QFile written(QDir(drop.path()).filePath(u"fax-%1.failed"_s.arg(n)));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("33\n");
        written.close();
        EXPECT_EQ(stateText(later.lookUp(n, recipient().faxNumber, {})), "failed 33");
    }
}

// close() takes back only the jobs still lying in the folder without an outcome, and says which: the one
// the sender took stays the sender's, and so does one it left lying with its outcome written (stamped before
// the letter, by a lagging clock) before the run saw it.
TEST_F(FolderFax, CloseSaysWhichJobsItTookBack) {
    fax::FolderFaxProgram program(settings(true));
    program.open();
    const int taken = program.request(recipient());
    program.deliver(taken, source.filePath(u"doc.pdf"_s));
    const int lying = program.request(recipient());
    program.deliver(lying, source.filePath(u"doc.pdf"_s));
    const int answered = program.request(recipient());
    program.deliver(answered, source.filePath(u"doc.pdf"_s));
    ASSERT_TRUE(QFile::remove(folder.filePath(fax::FolderFaxProgram::sidecarName(fax::FolderFaxProgram::jobName(taken, {})))));
    ASSERT_TRUE(QFile::remove(folder.filePath(fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(taken, {})))));
    writeStale(folder.path(), u"fax-%1.done"_s.arg(answered), "");
    program.close();
    EXPECT_EQ(program.takenBack(), QList<int>{lying});
    EXPECT_FALSE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(lying, {})))));
    EXPECT_TRUE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(fax::FolderFaxProgram::jobName(answered, {})))));
    EXPECT_TRUE(QFile::exists(folder.filePath(fax::FolderFaxProgram::sidecarName(fax::FolderFaxProgram::jobName(answered, {})))));
}

// A request made with a tag is a job of its own name: its letter, sidecar and outcome files bear its number
// and tag (the tag's letters and digits only). Under its number, only those files say anything of it: a job
// of another tag under the same number (a folder set up afresh, a counter set back), its sidecar and its
// outcome, leave it unsettled, and so does a sidecar under its own name for another recipient; its mark
// names its files, and a mark of an earlier version (the stamp alone) its number alone.
TEST_F(FolderFax, ARequestIsKnownByItsOwnNameNotByItsNumberAlone) {
    fax::Recipient ours = recipient();
    ours.tag = u"LM0a1/b2..c3"_s;
    const QString job = u"fax-1-LM0a1b2c3"_s;
    ASSERT_EQ(fax::FolderFaxProgram::jobName(1, ours.tag), job);
    QString mark;
    {
        fax::FolderFaxProgram program(settings(true));
        program.open();
        const int n = program.request(ours);
        ASSERT_EQ(n, 1);
        program.deliver(n, source.filePath(u"doc.pdf"_s));
        EXPECT_EQ(entries().filter(QRegularExpression(u"^fax-"_s)), (QStringList{job + u".pdf"_s, job + u".txt"_s}));
        EXPECT_TRUE(read(job + u".txt"_s).contains(u"document="_s + job + u".pdf\n"_s));
        mark = program.handOverMark(n);
        EXPECT_TRUE(mark.endsWith(u'/' + job)) << mark.toStdString();
        // The sender takes it; the folder is then set up afresh and another job numbered 1 there.
        ASSERT_TRUE(QFile::remove(folder.filePath(job + u".pdf"_s)));
        ASSERT_TRUE(QFile::remove(folder.filePath(job + u".txt"_s)));
    }
    for (const QString& name : entries()) ASSERT_TRUE(QFile::remove(folder.filePath(name)));
    fax::Recipient other = recipient();
    other.tag = u"LMother"_s;
    {
        fax::FolderFaxProgram program(settings(true));
        program.open();
        ASSERT_EQ(program.request(other), 1);
        program.deliver(1, source.filePath(u"doc.pdf"_s));
        QFile done(folder.filePath(u"fax-1-LMother.done"_s));
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    }
    // Nothing of ours: taken by the sender (Untraced) by its mark, vanished without it; never the other's.
    using Kind = fax::RequestState::Kind;
    {
        fax::FolderFaxProgram program(settings(true));
        program.open();
        program.recallHandOver(1, mark);
        EXPECT_EQ(program.lookUp(1, ours.faxNumber, ours.tag).kind, Kind::Untraced);
    }
    {
        fax::FolderFaxProgram program(settings(true));
        program.open();
        EXPECT_EQ(program.lookUp(1, ours.faxNumber, ours.tag).kind, Kind::Vanished);
    }
    // A sidecar under its name that names another recipient says nothing of it: handed over, it is asked
    // about (Vanished), never taken for unknown and sent again.
    {
        QFile stray(folder.filePath(job + u".txt"_s));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
        stray.write("request=1\nfax=06-0000-0000\n");
    }
    {
        fax::FolderFaxProgram program(settings(true));
        program.open();
        program.recallHandOver(1, mark);
        EXPECT_EQ(program.lookUp(1, ours.faxNumber, ours.tag).kind, Kind::Vanished);
    }
    ASSERT_TRUE(QFile::remove(folder.filePath(job + u".txt"_s)));
    // Its own outcome settles it, whatever else lies under its number.
    {
        QFile failed(folder.filePath(job + u".failed"_s));
        ASSERT_TRUE(failed.open(QIODevice::WriteOnly));
        failed.write("33\n");
    }
    fax::FolderFaxProgram program(settings(true));
    program.open();
    program.recallHandOver(1, mark);
    const fax::RequestState state = program.lookUp(1, ours.faxNumber, ours.tag);
    EXPECT_EQ(state.kind, Kind::Finished);
    EXPECT_EQ(state.code, u"33"_s);
    // An earlier version's mark (the stamp alone) names the number alone: fax-1.done is its outcome.
    {
        QFile done(folder.filePath(u"fax-1.done"_s));
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    }
    program.recallHandOver(1, mark.section(u'/', 0, 0));
    EXPECT_EQ(program.lookUp(1, ours.faxNumber, ours.tag).kind, Kind::Finished);
    EXPECT_TRUE(program.lookUp(1, ours.faxNumber, ours.tag).normal);
}
