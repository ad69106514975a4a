/*
 * Tests scaledDelay, which multiplies a delay in milliseconds by the LUMARO_TIMER_SCALE
 * environment value, and the singleShot and OneShotTimer that go through it. TimerScale sets or
 * unsets that variable for one scope and then restores it. Scale zero makes timers fire on the
 * next event-loop pass, so the tests never wait out real delays. A OneShotTimer reads the scale
 * when it starts, not when its interval is set.
 */
#include "platform/forms/Timers.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Sets LUMARO_TIMER_SCALE for one test (nullopt: unset) and puts the run's value back afterwards.
class TimerScale {
public:
    // The current state is recorded before anything changes, so the destructor can restore it
    // exactly, including the difference between unset and set to an empty value.
    explicit TimerScale(const std::optional<QByteArray>& value)
        : wasSet_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName)) {
        set(value);
    }
    ~TimerScale() { set(wasSet_ ? std::optional<QByteArray>(old_) : std::nullopt); }
    TimerScale(const TimerScale&) = delete;
    TimerScale& operator=(const TimerScale&) = delete;

private:
    static constexpr const char* kName = "LUMARO_TIMER_SCALE";
    static void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(kName, *value);
        else
            qunsetenv(kName);
    }
    bool wasSet_;
    QByteArray old_;
};

// For example, 0.5 × 3 = 1.5 rounds to 2, and 0.25 × 5 = 1.25 rounds to 1. 1e9 × 100000 is held at
// INT_MAX instead of overflowing, and spaces around the number are accepted.
TEST(Timers, ScaledDelay) {
    const struct {
        std::optional<QByteArray> scale;
        int milliseconds;
        int expected;
    } cases[] = {
        {std::nullopt, 250, 250},
        {"1", 250, 250},
        {"0", 250, 0},
        {"0", 60000, 0},
        {"0.5", 250, 125},
        {"0.5", 3, 2},  // 1.5 rounds up
        {"0.25", 5, 1},
        {"2", 100, 200},
        {" 2 ", 100, 200},
        {"1e9", 100000, INT_MAX},
        // Not a non-negative number: as if unset.
        {"-1", 250, 250},
        {"abc", 250, 250},
        {"", 250, 250},
        {"inf", 250, 250},
        {"nan", 250, 250},
        // A delay is never negative.
        {"1", -5, 0},
        {"0.5", 0, 0},
    };
    for (const auto& c : cases) {
        // Constructed per iteration, so each case's value is undone before the next case sets its
        // own.
        TimerScale scale(c.scale);
        EXPECT_EQ(forms::scaledDelay(c.milliseconds), c.expected)
            << (c.scale ? c.scale->toStdString() : "unset") << " " << c.milliseconds;
    }
}

// Every test of this fixture runs at scale zero; the member is set before the test body and
// restored after it.
class TimersAtScaleZero : public ::testing::Test {
    TimerScale scale_{QByteArray("0")};
};

TEST_F(TimersAtScaleZero, SingleShotRunsOnceAfterEvents) {
    int runs = 0;
    QObject context;
    // At scale zero the 5000 ms delay becomes 0, yet the call still waits for the event loop.
    forms::singleShot(5000, &context, [&] { ++runs; });
    EXPECT_EQ(runs, 0);  // never from inside the call
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }));
    // The extra wait would catch a second run.
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimersAtScaleZero, SingleShotDoesNotRunAfterItsContextIsGone) {
    int runs = 0;
    auto context = std::make_unique<QObject>();
    forms::singleShot(100, context.get(), [&] { ++runs; });
    // The context is destroyed before the event loop runs, so the pending call is dropped.
    context.reset();
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
}

TEST_F(TimersAtScaleZero, OneShotTimerDisablesItselfBeforeItsSlotsRun) {
    forms::OneShotTimer timer;
    timer.setInterval(3000);
    // interval() keeps the value as set; the scale applies only when the timer starts.
    EXPECT_EQ(timer.interval(), 3000);  // unscaled
    EXPECT_FALSE(timer.isEnabled());

    int fired = 0;
    bool enabledInSlot = true;
    QObject::connect(&timer, &forms::OneShotTimer::timeout, [&] {
        ++fired;
        enabledInSlot = timer.isEnabled();
    });
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }));
    // The timer turns itself off before emitting, so a slot sees it disabled.
    EXPECT_FALSE(enabledInSlot);
    EXPECT_FALSE(timer.isEnabled());
    QTest::qWait(20);
    EXPECT_EQ(fired, 1);

    // Enabling it again after it fired starts a new run.
    timer.setEnabled(true);  // started again
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 1; }));
    QTest::qWait(20);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimersAtScaleZero, OneShotTimerStoppedBeforeItFiresStaysQuiet) {
    forms::OneShotTimer timer;
    timer.setInterval(100);
    int fired = 0;
    QObject::connect(&timer, &forms::OneShotTimer::timeout, [&] { ++fired; });
    timer.setEnabled(true);
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    QTest::qWait(20);
    EXPECT_EQ(fired, 0);
}

TEST_F(TimersAtScaleZero, OneShotTimerCanRestartItselfFromItsSlot) {
    forms::OneShotTimer timer;
    int fired = 0;
    QObject::connect(&timer, &forms::OneShotTimer::timeout, [&] {
        // Restarting from inside the slot works because the timer is already off by then; after
        // the third run it stays off.
        if (++fired < 3) timer.setEnabled(true);
    });
    timer.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 3; }));
    EXPECT_FALSE(timer.isEnabled());
}

// Not part of the fixture: scale "1" is in force only while setEnabled starts the timer, and the
// running timer keeps its minute afterwards.
TEST(Timers, OneShotTimerTakesTheScaleWhenStarted) {
    forms::OneShotTimer timer;
    timer.setInterval(60000);
    int fired = 0;
    QObject::connect(&timer, &forms::OneShotTimer::timeout, [&] { ++fired; });
    {
        TimerScale scale(QByteArray("1"));
        timer.setEnabled(true);
    }
    QTest::qWait(20);
    EXPECT_EQ(fired, 0);  // a minute away
    EXPECT_TRUE(timer.isEnabled());
    {
        TimerScale scale(QByteArray("0"));
        // Setting the interval of a running timer restarts it at the scale now in force, 0, so it
        // fires at once.
        timer.setInterval(60000);  // a new interval restarts a running timer
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }));
}

}  // namespace
