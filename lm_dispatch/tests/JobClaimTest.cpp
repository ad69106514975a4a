// One run of a job at a time in a program: a second run of a job being sent is refused in words and sends
// nothing, whichever way the first ends.
#include "lm_dispatch/JobClaim.h"
#include "lm_dispatch/PrintRun.h"
#include "lm_dispatch/testing/PrintRunJob.h"
#include "lm_dispatch/tests/FaxRunFixture.h"

#include <QCoreApplication>

#include <stdexcept>
#include <tuple>

using fax::testing::ScriptedOutcome;
using When = ScriptedOutcome::When;

namespace {

// A fax run of the job on a connection and a program of its own: how it ended, what it said and what it
// asked of its program.
std::tuple<FaxRun::End, QStringList, QStringList> otherFaxRun(const QString& book, db::Connection& base, int job) {
    QStringList said;
    FaxRun::Callbacks cb;
    cb.message = [&](const QString& text) { said << text; };
    cb.serve = [](int maxMs) { QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1)); };
    fax::testing::FakeFaxProgram program;
    program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
    db::Connection again(book);
    FaxRun run(again, base, job, program, cb);
    run.load();
    run.setResultTimeout(100);
    const FaxRun::End end = run.run();
    return {end, said, program.calls};
}

}  // namespace

// While a fax run waits for its outcomes, a second run of the same job is refused, saying the job is being
// sent: it opens no fax program and sends nothing. Once the first has ended — timed out, stopped, or cut
// short by an exception — the job is free again.
TEST_F(FaxRunFixture, ASecondRunOfAFaxJobBeingSentIsRefusedWhileTheFirstGoesOn) {
    content(u"x"_s, QVariant());
    for (int no = 1; no <= 3; ++no) addAddress(no, u"a"_s, u"b"_s, QVariant(), false);
    enum class Ends { TimedOut, Stopped, Thrown };
    for (const Ends ends : {Ends::TimedOut, Ends::Stopped, Ends::Thrown}) {
        SCOPED_TRACE(int(ends));
        const int job = preparedJob();
        program.calls.clear();
        program.script = [](int, const fax::Recipient&) { return ScriptedOutcome{u"NORMAL"_s, u"0"_s, When::Never}; };
        std::optional<std::tuple<FaxRun::End, QStringList, QStringList>> second;
        FaxRun* first = nullptr;
        FaxRun::Callbacks cb;
        cb.message = [this](const QString& text) { told << text; };
        cb.serve = [&](int maxMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, std::max(maxMs, 1));
            if (second || requests().size() < 3) return;
            second = otherFaxRun(book, base, job);
            if (ends == Ends::Stopped) first->stop();
            if (ends == Ends::Thrown) throw std::runtime_error("cut short");
        };
        FaxRun run(c, base, job, program, cb);
        first = &run;
        run.load();
        run.setResultTimeout(300);
        bool thrown = false;
        try {
            run.run();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, ends == Ends::Thrown);
        ASSERT_TRUE(second);
        EXPECT_EQ(std::get<0>(*second), FaxRun::End::NotSent);
        EXPECT_EQ(std::get<1>(*second), QStringList{JobClaim::beingSentText()});
        EXPECT_TRUE(std::get<2>(*second).isEmpty()) << std::get<2>(*second).join(u'\n').toStdString();
        EXPECT_EQ(requests().size(), 3);

        const auto after = otherFaxRun(book, base, job);
        EXPECT_FALSE(std::get<1>(after).contains(JobClaim::beingSentText())) << std::get<1>(after).join(u'\n').toStdString();
        EXPECT_TRUE(std::get<2>(after).contains(u"open"_s));
    }
}

// A print run of a job printing in this program: a second run of it is refused, saying so, and prints
// nothing; one read while the first went on and run after it has ended prints none of its rows again.
TEST(JobClaimTest, ASecondPrintRunOfAJobBeingPrintedIsRefused) {
    PrintRunJob job(3);
    db::Connection c(job.book());
    QStringList printed, said;
    db::Connection later(job.book());
    PrintRun afterwards(later, job.job(), {});
    afterwards.printWith([&](const print::PageSource&, const QString& title, QString*) {
        printed << u"afterwards "_s + title;
        return true;
    });
    PrintRun first(c, job.job(), {});
    first.printWith([&](const print::PageSource&, const QString& title, QString*) {
        printed << title;
        if (printed.size() == 1) {
            db::Connection again(job.book());
            PrintRun::Callbacks cb;
            cb.message = [&](const QString& text) { said << text; };
            PrintRun second(again, job.job(), cb);
            second.printWith([&](const print::PageSource&, const QString& secondTitle, QString*) {
                printed << u"second "_s + secondTitle;
                return true;
            });
            second.load();
            second.run();
            afterwards.load();
        }
        return true;
    });
    first.load();
    first.run();
    EXPECT_EQ(said, QStringList{JobClaim::beingSentText()});
    afterwards.run();
    EXPECT_EQ(printed, (QStringList{PrintRun::jobTitle(job.job(), 1), PrintRun::jobTitle(job.job(), 2),
                                    PrintRun::jobTitle(job.job(), 3)}));
    EXPECT_EQ(job.statuses(), (QMap<int, QString>{{1, u"0"_s}, {2, u"0"_s}, {3, u"0"_s}}));
}
