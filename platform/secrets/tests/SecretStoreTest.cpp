/*
 * Tests the file fallback of the secrets layer. Each test points the config home at a fresh
 * temporary folder and forces the file backend through the environment, then stores, reads and
 * removes secrets and checks the references those calls return. The key file is created by the
 * first store and opened again on each later call, so tests delete, shorten, re-permission or
 * replace it with a link between calls. They then check that the calls throw an Error naming the
 * file and leave it as it was.
 */
#include "platform/secrets/FileCipher.h"
#include "platform/secrets/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The file fallback under a config folder of the test's own.
class SecretStoreTest : public ::testing::Test {
protected:
    // The old config home is saved before it is overwritten so TearDown can put it back; the
    // backend switch is set before any store call so every call in the test takes the file
    // fallback.
    void SetUp() override {
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("LUMARO_SECRET_STORE", "file");
        useConfig(dir.filePath(u"config"_s));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }
    // Repoints the config home during a test; the key file path follows it on the next call, which
    // the "another user" step relies on.
    static void useConfig(const QString& folder) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder)); }

    // Removed with its contents when the fixture goes, so each test starts with no key file.
    QTemporaryDir dir;
    QByteArray savedConfig;
};

TEST_F(SecretStoreTest, AStoredSecretComesBackAndIsNotKeptInClear) {
    const QString secret = u"pässwörd-秘密-1234"_s;
    const QString ref = secrets::store(u"svc"_s, u"7"_s, secret);
    // The reference carries the cipher prefix, and the secret's ASCII tail appears nowhere in it.
    EXPECT_TRUE(ref.startsWith(u"lmsec:gcm1:"_s));
    EXPECT_TRUE(secrets::isReference(ref));
    EXPECT_FALSE(ref.contains(u"1234"_s));
    EXPECT_EQ(secrets::read(u"svc"_s, u"7"_s, ref), secret);
    // A fresh nonce each time: the same secret never gives the same text twice.
    EXPECT_NE(secrets::store(u"svc"_s, u"7"_s, secret), ref);
}

TEST_F(SecretStoreTest, TheKeyFileIsTheUsersAloneAndOutlivesTheProcess) {
    const QString ref = secrets::store(u"svc"_s, u"1"_s, u"s3cret"_s);
    const QFileInfo key(secrets::filecipher::keyFilePath());
    EXPECT_EQ(key.absoluteFilePath(), dir.filePath(u"config/Lumaro/secrets.key"_s));
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    // Only the owner bits may be set: any group or other read or write bit makes the masked value
    // nonzero.
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // Nothing is held in memory: a later read (as after a restart) opens it from the key file alone.
    EXPECT_EQ(secrets::read(u"svc"_s, u"1"_s, ref), u"s3cret"_s);
    // With the key file gone, a reference stored earlier can no longer be opened.
    QFile::remove(key.absoluteFilePath());
    EXPECT_THROW(secrets::read(u"svc"_s, u"1"_s, ref), secrets::Error);
}

TEST_F(SecretStoreTest, ACiphertextOpensOnlyUnderItsOwnNameAndKey) {
    const QString ref = secrets::store(u"svc"_s, u"1"_s, u"s3cret"_s);
    EXPECT_THROW(secrets::read(u"svc"_s, u"2"_s, ref), secrets::Error);
    EXPECT_THROW(secrets::read(u"other"_s, u"1"_s, ref), secrets::Error);

    QString tampered = ref;
    // Twenty characters past the prefix lands inside the encoded body, so swapping one character
    // between 'A' and 'B' changes the ciphertext but not the prefix, and the read must fail.
    const qsizetype inCiphertext = u"lmsec:gcm1:"_s.size() + 20;
    tampered[inCiphertext] = tampered.at(inCiphertext) == u'A' ? u'B' : u'A';
    EXPECT_THROW(secrets::read(u"svc"_s, u"1"_s, tampered), secrets::Error);
    EXPECT_THROW(secrets::read(u"svc"_s, u"1"_s, u"lmsec:gcm1:not base64!"_s), secrets::Error);
    // Valid base64 of only three bytes, which must be refused as well.
    EXPECT_THROW(secrets::read(u"svc"_s, u"1"_s, u"lmsec:gcm1:QUJD"_s), secrets::Error);

    useConfig(dir.filePath(u"another user"_s));  // another user's key
    // This store creates a second key file under the new folder; the first reference must not open
    // under it.
    secrets::store(u"svc"_s, u"1"_s, u"x"_s);
    EXPECT_THROW(secrets::read(u"svc"_s, u"1"_s, ref), secrets::Error);
}

TEST_F(SecretStoreTest, EmptyAndOlderClearTexts) {
    EXPECT_EQ(secrets::store(u"svc"_s, u"1"_s, {}), QString());
    EXPECT_EQ(secrets::read(u"svc"_s, u"1"_s, {}), QString());
    EXPECT_FALSE(secrets::isReference({}));
    EXPECT_EQ(secrets::read(u"svc"_s, u"1"_s, u"plain"_s), u"plain"_s);
    EXPECT_FALSE(secrets::isReference(u"plain"_s));
    // A clear-text reference names no entry, so remove has nothing to do and must not throw.
    secrets::remove(u"svc"_s, u"1"_s, u"plain"_s);  // nothing to remove: no failure
}

TEST_F(SecretStoreTest, ADamagedKeyFileIsRefused) {
    const QString path = secrets::filecipher::keyFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five bytes against the 32 a new key file gets, so store must refuse it.
    f.write("short");
    f.close();
    EXPECT_THROW(secrets::store(u"svc"_s, u"1"_s, u"x"_s), secrets::Error);
}

// A key file that others can read, or a link in its place, is refused with its name and left as it is:
// the secrets stored under it are neither opened nor lost.
TEST_F(SecretStoreTest, AKeyFileNotTheUsersAloneIsRefusedByName) {
    const QString path = secrets::filecipher::keyFilePath();
    const QString ref = secrets::store(u"svc"_s, u"1"_s, u"s3cret"_s);
    QFile key(path);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray keyBytes = key.readAll();
    key.close();
    // A private copy of the key, used as the link target and to restore the key file after each
    // case.
    const QString elsewhere = dir.filePath(u"elsewhere.key"_s);
    ASSERT_TRUE(QFile::copy(path, elsewhere));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner));

    // ::chmod sets the exact mode bits each case needs.
    const auto chmodKey = [&](mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; };
    const auto useLink = [&] { return QFile::remove(path) && QFile::link(elsewhere, path); };
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* says;
    } cases[] = {
        {"readable by all", [&] { return chmodKey(0644); }, "(モード 0644)"},
        {"readable by the group", [&] { return chmodKey(0640); }, "(モード 0640)"},
        {"writable by others", [&] { return chmodKey(0602); }, "(モード 0602)"},
        {"a link to a private key", useLink, "シンボリックリンクです"},
    };
    // Each case ends by restoring the key file, so every case starts from a private key file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const QFileInfo before(path);
        // Gives the Error's message, or a text that fails both checks below when the call did not
        // throw.
        const auto refusal = [](const std::function<void()>& use) {
            try {
                use();
            } catch (const secrets::Error& e) {
                return QString::fromUtf8(e.what());
            }
            return u"(the key file was used)"_s;
        };
        // Both a read and a store must refuse the file, and each message must name the path and
        // the text the case expects.
        for (const QString& what : {refusal([&] { secrets::read(u"svc"_s, u"1"_s, ref); }),
                                    refusal([&] { secrets::store(u"svc"_s, u"2"_s, u"x"_s); })}) {
            EXPECT_TRUE(what.contains(path)) << what.toStdString();
            EXPECT_TRUE(what.contains(QString::fromUtf8(c.says))) << what.toStdString();
        }
        // Left as it was: no new key in its place, its mode not changed.
        const QFileInfo after(path);
        // Through a link, the permissions and the bytes read are the target's, which must also be
        // unchanged.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.permissions(), before.permissions());
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        EXPECT_EQ(key.readAll(), keyBytes);
        key.close();
        // Made the user's alone again, it opens what was stored under it.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::copy(elsewhere, path));
        ASSERT_TRUE(chmodKey(0600));
        EXPECT_EQ(secrets::read(u"svc"_s, u"1"_s, ref), u"s3cret"_s);
    }
}

TEST_F(SecretStoreTest, AMissingKeyFileIsNamed) {
    const QString ref = secrets::store(u"svc"_s, u"1"_s, u"s3cret"_s);
    ASSERT_TRUE(QFile::remove(secrets::filecipher::keyFilePath()));
    try {
        secrets::read(u"svc"_s, u"1"_s, ref);
        // Reached only when read returned instead of throwing.
        ADD_FAILURE() << "read without a key";
    } catch (const secrets::Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(secrets::filecipher::keyFilePath())) << e.what();
    }
}

}  // namespace
