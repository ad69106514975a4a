/*
 * Checks the password helpers: hash salts each result, keeps the typed text out of it, starts it
 * with the pbkdf2-sha256 prefix and keeps it within 128 characters. matches accepts only the exact
 * typed password against a hash. An empty password hashes to an empty value, which accepts only an
 * empty entry. A stored value not in hash form is compared as plain text. A stored hash whose
 * round count is anything but 120000 is refused.
 */
#include "addressbook/BookPassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two hashes of one password must differ, yet each accepts exactly that password. Another case, a
// trailing blank, an empty entry or a shorter prefix is refused by both.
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

// Values with the prefix but a round count of 0 or 10 accept neither a typed x nor an empty entry.
TEST(BookPassword, ABrokenOrPlainStoredValueIsComparedAsText) {
    EXPECT_TRUE(bookpassword::matches(u"plain"_s, u"plain"_s));
    EXPECT_FALSE(bookpassword::matches(u"plain"_s, u"Plain"_s));
    EXPECT_FALSE(bookpassword::matches(u"pbkdf2-sha256$0$AAAA$AAAA"_s, u"x"_s));
    EXPECT_FALSE(bookpassword::matches(u"pbkdf2-sha256$10$AAAA$AAAA"_s, QString()));
}

TEST(BookPassword, OnlyTheKnownRoundCountIsAccepted) {
    // A stored hash chooses how long a try takes: a crafted count must not make each try cost seconds.
    const QByteArray salt = "0123456789abcdef";
    // Builds a stored value by hand: the prefix, the round count, base64 of the 16-byte salt and
    // base64 of the 32-byte SHA-256 key, joined by $.
    auto stored = [&](int rounds) -> QString {
        const QByteArray key =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "Secret1", salt, rounds, 32);
        return u"pbkdf2-sha256$%1$"_s.arg(rounds) + QString::fromLatin1(salt.toBase64()) + u'$' +
               QString::fromLatin1(key.toBase64());
    };
    EXPECT_TRUE(bookpassword::matches(stored(120000), u"Secret1"_s));
    // Counts one either side of 120000 are refused as firmly as small ones, so matches is held to
    // that exact count and not to a minimum.
    for (const int rounds : {1, 1000, 119999, 120001})
        EXPECT_FALSE(bookpassword::matches(stored(rounds), u"Secret1"_s)) << rounds;
    EXPECT_FALSE(bookpassword::matches(u"pbkdf2-sha256$2000000000$AAAA$AAAA"_s, u"x"_s));
    // isHashed looks at the form and not the count: a value made with one round counts as hashed,
    // and so does an empty value, while a plain password does not.
    EXPECT_FALSE(bookpassword::isHashed(u"Secret1"_s));
    EXPECT_TRUE(bookpassword::isHashed(stored(1)));
    EXPECT_TRUE(bookpassword::isHashed(QString()));
}

}  // namespace
