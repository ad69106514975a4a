#include "platform/forms/Application.h"
#include "platform/forms/testing/OtherInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using namespace Qt::StringLiterals;

namespace {

// One test, in order: the lock, once taken, stays for the rest of the process.
TEST(Application, PreviousInstance) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString held = dir.filePath(u"held.lock"_s);
    // Outside the temporary folder: this process keeps it until it exits, and removes it then.
    const QString stale =
        QDir::temp().filePath(u"lm_forms_tests-"_s + QString::number(QCoreApplication::applicationPid()) + u".lock"_s);
    QFile::remove(stale);
    const QString fresh = dir.filePath(u"fresh.lock"_s);

    // A lock that cannot be made says nothing about another instance, and takes nothing.
    EXPECT_FALSE(forms::previousInstance(dir.filePath(u"no/such/folder/lumaro.lock"_s)));

    OtherInstance other(held);
    ASSERT_EQ(other.answer(), u"locked"_s);
    EXPECT_TRUE(forms::previousInstance(held));
    EXPECT_TRUE(forms::previousInstance(held));

    {
        OtherInstance crashed(stale);
        ASSERT_EQ(crashed.answer(), u"locked"_s);
        crashed.kill();
    }
    ASSERT_TRUE(QFile::exists(stale));  // left behind by a process that is gone
    EXPECT_FALSE(forms::previousInstance(stale));

    // This process holds it now: a later instance finds it taken.
    EXPECT_EQ(OtherInstance(stale).answer(), u"busy"_s);
    // And this process is the first instance, whatever it asks later.
    EXPECT_FALSE(forms::previousInstance(held));
    EXPECT_FALSE(forms::previousInstance(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
}

TEST(Application, CommandLineBook) {
    const struct {
        QStringList arguments;
        QString book;
    } cases[] = {
        {{u"/usr/bin/lumaro"_s, u"/home/yamada/顧客.lmdb"_s}, u"/home/yamada/顧客.lmdb"_s},
        {{u"lumaro"_s, u"  名簿 2024.lmdb "_s, u"-x"_s}, u"  名簿 2024.lmdb "_s},
        {{u"lumaro"_s, u"\"C:\\顧客.lmdb\""_s}, u"\"C:\\顧客.lmdb\""_s},
        {{u"lumaro"_s, u""_s}, u""_s},
        {{u"lumaro"_s}, u""_s},
        {{}, u""_s},
    };
    for (const auto& c : cases) EXPECT_EQ(forms::commandLineBook(c.arguments), c.book) << c.arguments.join(u'|').toStdString();
}

}  // namespace
