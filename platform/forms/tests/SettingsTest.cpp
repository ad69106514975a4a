/*
 * Tests the form settings helpers against QSettings files that live in Qt's test-mode
 * configuration location. The fixture clears this test app's settings before and after every test,
 * so no test sees another's keys. The tests check that text comes back exactly as saved, that a
 * missing key gives its default, and that sections and apps are kept apart. They also check how
 * lists are read, whether hand-written or saved. Finally, a save that fails on a full disk must
 * leave both the file and the values read back unchanged.
 */
#include "platform/forms/Settings.h"
#include "platform/files/testing/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Before anything of this run (settings, file dialogs) reads or writes the user's real configuration.
[[maybe_unused]] const bool kTestPaths = [] {
    // This runs during static initialisation, before any test, so even the first QSettings built
    // in this process resolves to the test-mode directories.
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

// The fixture's app name is the QSettings application that every helper call below passes, always
// under the same organisation.
class Settings : public ::testing::Test {
protected:
    const QString app = u"lm_forms_tests"_s;
    // Clearing in SetUp as well as TearDown keeps a run that stopped before its TearDown from
    // leaking keys into the next one.
    void SetUp() override { QSettings(u"Lumaro"_s, app).clear(); }
    void TearDown() override { QSettings(u"Lumaro"_s, app).clear(); }
};

TEST_F(Settings, StayOutOfTheUsersConfiguration) {
    const QString file = QSettings(u"Lumaro"_s, app).fileName();
    // The trailing '/' keeps a sibling directory whose name merely begins with the config path
    // from passing.
    EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'))
        << file.toStdString();
    EXPECT_TRUE(file.endsWith(u"/Lumaro/lm_forms_tests.conf"_s)) << file.toStdString();
}

TEST_F(Settings, ValuesComeBackAsTheTextSaved) {
    // Each value is one an INI store could turn into something else: leading zeros, "true",
    // QSettings' own @Invalid() marker, commas that read back as a list, an empty text, and
    // backslashes. Each must return as the identical string.
    const QString values[] = {u"山田 太郎"_s, u"001"_s, u"true"_s, u"@Invalid()"_s, u"a,b"_s, u"1,234.50"_s, u""_s,
                              u"C:\\Lumaro\\顧客.lmdb"_s};
    int i = 0;
    for (const QString& value : values) {
        // Each value gets its own key (Key0 to Key7), so no value overwrites another before it is
        // checked.
        const QString key = u"Key"_s + QString::number(i++);
        forms::saveSetting(app, u"Options"_s, key, value);
        EXPECT_EQ(forms::getSetting(app, u"Options"_s, key, u"default"_s), value) << value.toStdString();
    }
}

TEST_F(Settings, MissingKeyGivesTheDefault) {
    forms::saveSetting(app, u"Window"_s, u"Left"_s, u"120"_s);
    EXPECT_EQ(forms::getSetting(app, u"Window"_s, u"Top"_s, u"300"_s), u"300"_s);
    // Without a default argument, a missing key reads as a null QString.
    EXPECT_EQ(forms::getSetting(app, u"Window"_s, u"Top"_s), QString());
    EXPECT_EQ(forms::getSetting(app, u"Other"_s, u"Left"_s, u"0"_s), u"0"_s);  // sections apart
    EXPECT_EQ(forms::getSetting(u"lm_forms_tests_other"_s, u"Window"_s, u"Left"_s, u"0"_s), u"0"_s);  // apps apart
    // The saved value is still found after all the misses above.
    EXPECT_EQ(forms::getSetting(app, u"Window"_s, u"Left"_s, u"0"_s), u"120"_s);
}

TEST_F(Settings, SavingAgainReplaces) {
    forms::saveSetting(app, u"Window"_s, u"Left"_s, u"120"_s);
    forms::saveSetting(app, u"Window"_s, u"Left"_s, u"80"_s);
    EXPECT_EQ(forms::getSetting(app, u"Window"_s, u"Left"_s), u"80"_s);
}

// A list as a user writes it into the configuration file, or as a text saved by the program.
TEST_F(Settings, ListsReadAsWrittenByHandOrSaved) {
    // A case either writes the file by hand (line set) or goes through saveSetting (line null,
    // saved used). By hand, commas split and spaces are trimmed, also inside quotes; an empty or
    // absent key gives an empty list.
    const struct {
        const char* line;  // the key's line under [Hosts]; null: saved as text
        QString saved;
        QStringList expected;
    } cases[] = {
        {"Names=mail.example.jp, pop.example.jp", {}, {u"mail.example.jp"_s, u"pop.example.jp"_s}},
        {"Names=pop.example.jp", {}, {u"pop.example.jp"_s}},
        {"Names=\"a.example.jp,  b.example.jp\"", {}, {u"a.example.jp"_s, u"b.example.jp"_s}},
        {"Names=", {}, {}},
        {"Other=x", {}, {}},
        {nullptr, u" a.example.jp b.example.jp,,c "_s, {u"a.example.jp"_s, u"b.example.jp"_s, u"c"_s}},
    };
    for (const auto& c : cases) {
        // Clearing per case stops a Names key from an earlier case surviving into the "Other=x"
        // case.
        QSettings(u"Lumaro"_s, app).clear();
        if (c.line) {
            QFile file(QSettings(u"Lumaro"_s, app).fileName());
            QDir().mkpath(QFileInfo(file).path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The QFile closes when it leaves this block, so the text is flushed before
            // getSettingList reads the file.
            file.write(QByteArray("[Hosts]\n") + c.line + "\n");
        } else {
            forms::saveSetting(app, u"Hosts"_s, u"Names"_s, c.saved);
        }
        // In the saved case, " a.example.jp b.example.jp,,c " splits on both spaces and commas and
        // drops the empty pieces, giving three names.
        EXPECT_EQ(forms::getSettingList(app, u"Hosts"_s, u"Names"_s), c.expected) << (c.line ? c.line : "saved");
    }
}

// A disk too full for the new settings file (none left, or a page): saving says so and every value stays as
// it was, on the disk and as read back (QSettings alone renames the empty or cut file over them).
TEST_F(Settings, AFullDiskKeepsTheSettingsAsTheyWere) {
    // A 256 KiB disk; when the tools it needs are absent, missing() names them and the test is
    // skipped.
    files::testing::SmallDisk disk(256 * 1024);
    if (!disk.missing().isEmpty()) GTEST_SKIP() << disk.missing().toStdString();
    const QString configuration = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, disk.path());
    // The guard restores the test-mode path even when an ASSERT below returns early, so later
    // tests stay off the small disk.
    const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configuration); });
    const QString file = QSettings(u"Lumaro"_s, app).fileName();
    ASSERT_TRUE(file.startsWith(disk.path())) << file.toStdString();
    // Forty keys give the file content that a truncated or empty replacement would visibly lose.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(forms::saveSetting(app, u"Settings"_s, u"Key%1"_s.arg(i), u"value %1"_s.arg(i)));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    for (const qint64 leaving : {0, 4096}) {
        SCOPED_TRACE(leaving);
        // Every round starts from the same free space, then fills the disk until only `leaving`
        // bytes are free: none, or one page.
        disk.empty();
        ASSERT_TRUE(disk.fill(leaving));
        QString why;
        // The 6000-character value makes the new file larger than a page, so the write cannot
        // complete. `why` receives the reason for the failure.
        EXPECT_FALSE(forms::saveSettings(app, u"Settings"_s, {{u"FaxFolder"_s, QString(6000, u'x')}, {u"Key1"_s, u"changed"_s}}, &why));
        EXPECT_EQ(why, u"ディスクの空きが足りません"_s);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        EXPECT_EQ(forms::getSetting(app, u"Settings"_s, u"Key1"_s), u"value 1"_s);
        EXPECT_EQ(forms::getSetting(app, u"Settings"_s, u"Key39"_s), u"value 39"_s);
        EXPECT_EQ(forms::getSetting(app, u"Settings"_s, u"FaxFolder"_s), QString());
        // QDir::Hidden is included so that a leftover dot-file from the failed save would also
        // show up; only the settings file may remain.
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    }
    // Once space is freed, the same kind of save succeeds, so the failures above came from the
    // lack of space.
    disk.empty();
    EXPECT_TRUE(forms::saveSetting(app, u"Settings"_s, u"Key1"_s, u"changed"_s));
    EXPECT_EQ(forms::getSetting(app, u"Settings"_s, u"Key1"_s), u"changed"_s);
}

}  // namespace
