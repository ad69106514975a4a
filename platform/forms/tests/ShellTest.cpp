/*
 * While a ScriptedShell exists, it stands in for the desktop's opener. openUrl records each
 * address in opened() and returns true, or false while failOpening(true) is set. When
 * ScriptedShells nest, the newest one records until it is destroyed, and then the one before it
 * takes over.
 */
#include "platform/forms/Shell.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ScriptedShell, RecordsTheAddressesInsteadOfOpeningThem) {
    forms::ScriptedShell shell;
    const QUrl site(u"https://example.jp/lumaro/"_s);
    const QUrl manual = QUrl::fromLocalFile(u"/opt/lumaro/マニュアル.pdf"_s);
    EXPECT_TRUE(forms::openUrl(site));
    EXPECT_TRUE(forms::openUrl(manual));
    EXPECT_EQ(shell.opened(), (QList<QUrl>{site, manual}));
}

TEST(ScriptedShell, ReportsAFailedOpeningWhenAsked) {
    forms::ScriptedShell shell;
    const QUrl site(u"https://example.jp/lumaro/"_s);
    shell.failOpening(true);
    EXPECT_FALSE(forms::openUrl(site));
    shell.failOpening(false);
    EXPECT_TRUE(forms::openUrl(site));
    // The failed opening is recorded too, which is why the count is two.
    EXPECT_EQ(shell.opened().size(), 2);
}

TEST(ScriptedShell, NewestRecordsUntilItGoes) {
    forms::ScriptedShell outer;
    {
        forms::ScriptedShell inner;
        forms::openUrl(QUrl(u"mailto:a@example.jp"_s));
        EXPECT_EQ(inner.opened().size(), 1);
    }
    forms::openUrl(QUrl(u"mailto:b@example.jp"_s));
    // The outer shell holds only the address opened after the inner one was gone.
    EXPECT_EQ(outer.opened(), QList<QUrl>{QUrl(u"mailto:b@example.jp"_s)});
}

}  // namespace
