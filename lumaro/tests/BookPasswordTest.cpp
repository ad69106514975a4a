#include "BookPassword.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(BookPassword, StoredSaltedAndChecked) {
    const QString a = bookpassword::hash(u"Secret1"_s);
    const QString b = bookpassword::hash(u"Secret1"_s);
    EXPECT_NE(a, b);  // salted
    EXPECT_FALSE(a.contains(u"Secret1"_s));
    EXPECT_TRUE(a.startsWith(u"pbkdf2-sha256$"_s));
    EXPECT_LE(a.size(), 128);  // fits INFO.PSWD
    const struct {
        QString typed;
        bool ok;
    } cases[] = {{u"Secret1"_s, true}, {u"secret1"_s, false}, {u"Secret1 "_s, false}, {QString(), false},
                 {u"Secret"_s, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(bookpassword::matches(a, c.typed), c.ok) << c.typed.toStdString();
        EXPECT_EQ(bookpassword::matches(b, c.typed), c.ok) << c.typed.toStdString();
    }
}

TEST(BookPassword, EmptyMeansNone) {
    EXPECT_EQ(bookpassword::hash(QString()), QString());
    EXPECT_TRUE(bookpassword::matches(QString(), QString()));
    EXPECT_FALSE(bookpassword::matches(QString(), u"x"_s));
}

TEST(BookPassword, ABrokenOrPlainStoredValueIsComparedAsText) {
    EXPECT_TRUE(bookpassword::matches(u"plain"_s, u"plain"_s));
    EXPECT_FALSE(bookpassword::matches(u"plain"_s, u"Plain"_s));
    EXPECT_FALSE(bookpassword::matches(u"pbkdf2-sha256$0$AAAA$AAAA"_s, u"x"_s));
    EXPECT_FALSE(bookpassword::matches(u"pbkdf2-sha256$10$AAAA$AAAA"_s, QString()));
}

}  // namespace
