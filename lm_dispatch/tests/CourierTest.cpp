#include "lm_dispatch/Courier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(CourierTest, RunsEachTaskOnItsOwnThreadAndWaitsForIt) {
    Courier courier;
    std::thread::id ranOn;
    int ran = 0;
    for (int i = 0; i < 3; ++i) {
        courier.start([&] {
            std::this_thread::sleep_for(5ms);
            ranOn = std::this_thread::get_id();
            ++ran;
        });
        courier.wait();
        EXPECT_EQ(ran, i + 1);
    }
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// What a task throws reaches the one who waits for it, once; the courier carries the next task as before.
TEST(CourierTest, AFailedTaskRethrowsInWaitAndTheNextOneRuns) {
    Courier courier;
    courier.start([] { throw std::runtime_error("refused"); });
    EXPECT_THROW(courier.wait(), std::runtime_error);
    EXPECT_NO_THROW(courier.wait());
    bool ran = false;
    courier.start([&] { ran = true; });
    EXPECT_NO_THROW(courier.wait());
    EXPECT_TRUE(ran);
}

TEST(CourierTest, OneTaskAtATime) {
    Courier courier;
    std::atomic<bool> release = false;
    courier.start([&] {
        while (!release) std::this_thread::sleep_for(1ms);
    });
    EXPECT_FALSE(courier.waitFor(20ms));
    EXPECT_THROW(courier.start([] {}), std::logic_error);
    release = true;
    courier.wait();
}

// The run waits in slices, serving its window between them; a failure still comes out once.
TEST(CourierTest, WaitForReportsTheEndAndRethrowsOnce) {
    Courier courier;
    std::atomic<bool> release = false;
    courier.start([&] {
        while (!release) std::this_thread::sleep_for(1ms);
        throw std::runtime_error("refused");
    });
    EXPECT_FALSE(courier.waitFor(10ms));
    release = true;
    EXPECT_THROW(while (!courier.waitFor(10ms)) {}, std::runtime_error);
    EXPECT_TRUE(courier.waitFor(0ms));
}

// Leaving the scope while a message travels must not cut it off: what it uses outlives it.
TEST(CourierTest, ItsEndWaitsForTheTaskInFlight) {
    std::atomic<bool> finished = false;
    {
        Courier courier;
        courier.start([&] {
            std::this_thread::sleep_for(50ms);
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}
