/*
 * Checks mail::checkSenderAddress. Plain single addresses pass, including dots in odd places and a
 * plus sign. Lists, bracketed or named mailboxes, line breaks, a doubled @, a bare domain and the
 * empty string throw.
 */
#include "platform/mail/MailError.h"
#include "platform/mail/SenderAddress.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// One address, as recipients are checked: a list or a mailbox with a name is refused.
TEST(SenderAddress, OnlyOneAddressPasses) {
    for (const char* good : {"sales@example.jp", "taro..yamada.@docomo.ne.jp", "a+b@mail.example.co.jp"})
        EXPECT_NO_THROW(mail::checkSenderAddress(QString::fromLatin1(good))) << good;
    for (const char* bad : {"a@b.jp,c@d.jp", "a@b.jp;c@d.jp", "a@b.jp c@d.jp", "<a@b.jp>", "Taro <a@b.jp>",
                            "a@b.jp\r\nBcc: c@d.jp", "a@@b.jp", "example.jp", ""}) {
        try {
            mail::checkSenderAddress(QString::fromLatin1(bad));
            ADD_FAILURE() << "passed: " << bad;
        } catch (const mail::Error& e) {
            // Every refusal is 12021 with a one-line text under a fixed opening, and none is
            // treated as a lost connection.
            EXPECT_EQ(e.number(), 12021) << bad;
            EXPECT_TRUE(e.description().startsWith(u"送信者アドレスが正しくありません。"_s));
            EXPECT_FALSE(e.description().contains(u'\n'));
            EXPECT_FALSE(e.connectionLost());
        }
    }
}
