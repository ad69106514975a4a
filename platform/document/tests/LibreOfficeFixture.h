#pragma once
// What the tests of the LibreOffice module share: the private folder everything they start lives in, the
// fixture that starts soffice (skipping, with the reason, where LibreOffice is not installed) and the error
// number a call throws.

#include "platform/document/Office.h"
#include "platform/document/testing/SofficeProcesses.h"
#include "platform/forms/testing/PrivateDisplay.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace lotest {

// Why the tests cannot run here, or "" when soffice.bin is installed.
QString missing();

// Everything the tests start lives under one private folder (profiles through XDG_RUNTIME_DIR).
QTemporaryDir& scratch();
QString scratchFile(const QString& name);
QString profileBase();

// The office::Error number the call threw, 0 when it threw none.
int errorNumber(const std::function<void()>& call);

using office::testing::sofficeChildren;

using formstesting::PrivateDisplay;

class LibreOffice : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<office::Application> app;
};

// Tests that end and restart soffice.
class LibreOfficeProcess : public LibreOffice {};

}  // namespace lotest
