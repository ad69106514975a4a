/*
 * Shared setup for the LibreOffice tests. One temporary folder for the whole run holds the scratch
 * files and the profiles. The fixture skips in the child run or where soffice.bin is absent;
 * otherwise it starts the office. TearDown discards the open documents but leaves soffice running
 * for the next test.
 */
#include "platform/document/tests/LibreOfficeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace lotest {

QString missing() {
    const QString soffice = u"/usr/lib/libreoffice/program/soffice.bin"_s;
    if (!QFileInfo(soffice).isExecutable()) return soffice + u" is not installed (Debian: libreoffice-writer)"_s;
    return {};
}

QTemporaryDir& scratch() {
    // A function-local static, made on first use, so scratchFile and profileBase always name the
    // same folder.
    static QTemporaryDir dir;
    return dir;
}
QString scratchFile(const QString& name) { return scratch().filePath(name); }
QString profileBase() { return scratch().filePath(u"runtime/lumaro-office"_s); }

// Only office::Error is caught; any other exception passes through to the test.
int errorNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const office::Error& e) {
        return e.number();
    }
    return 0;
}

void LibreOffice::SetUp() {
    if (!qEnvironmentVariableIsEmpty("LUMARO_LO_CHILD")) GTEST_SKIP() << "the killed child's run";
    if (const QString why = missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    app = office::start();
    ASSERT_TRUE(app->isRunning());
}

void LibreOffice::TearDown() {
    if (!app || !app->isRunning()) return;
    for (const auto& doc : app->documents()) doc->close(office::Close::Discard);
}

}  // namespace lotest
