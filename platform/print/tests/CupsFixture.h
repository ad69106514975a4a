#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/print/testing/PrivateCups.h"

namespace print::testing {

// A test with a private cupsd of its own, skipped (with the reason) where CUPS is not installed.
class CupsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString missing = PrivateCups::missingPart();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        cups = std::make_unique<PrivateCups>();
        ASSERT_TRUE(cups->isRunning()) << cups->startError().toStdString();
    }

    bool addQueue(const QString& name) {
        const bool added = cups->addQueue(name);
        EXPECT_TRUE(added) << cups->lastOutput().toStdString();
        return added;
    }

    std::unique_ptr<PrivateCups> cups;
};

}  // namespace print::testing
