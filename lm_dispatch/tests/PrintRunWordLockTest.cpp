// A Word print run on the installed word processor while a lock file that a killed run left lies beside the
// stored document.
#include "lm_dispatch/tests/PrintRunFixture.h"
#include "platform/document/Office.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace {

using PrintRunWordLockTest = PrintRunFixture;

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST_F(PrintRunWordLockTest, AStaleLockBesideTheStoredDocumentStopsNoPrint) {
    std::shared_ptr<office::Application> app;
    try {
        app = office::start();
    } catch (const office::Error& e) {
        GTEST_SKIP() << "no word processor: " << e.description().toStdString();
    }
    const QString letter = dir.filePath(u"letter.doc"_s);
    auto made = app->add();
    made->typeText(u"{{姓}} {{名}} 様"_s);
    made->saveAs(letter);
    made->close(office::Close::Discard);
    // As a soffice of a killed Lumaro left it: no LibreOffice user name, the system user, this host, its profile.
    QProcess gone;
    gone.start(u"true"_s, {});
    gone.waitForFinished();
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const QString profile = QDir::tempPath() + u"/lumaro-office/"_s + QString::number(gone.processId()) + u"-1/profile"_s;
    const QByteArray lock = QByteArray(",") + user->pw_name + "," + QSysInfo::machineHostName().toUtf8() +
                            ",15.12.2026 09:00," + QUrl::fromLocalFile(profile).toEncoded() + ";";
    writeBytes(dir.filePath(u".~lock.letter.doc#"_s), lock);
    const QByteArray before = bytes(letter);
    content(QVariant(), QVariant(), letter);

    const int job = runJob(u"2"_s);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'/').toStdString();
    EXPECT_EQ(statuses(job), (QStringList{u"1:0/0/"_s, u"2:0/0/"_s, u"40000:0/0/"_s}));
    const auto jobs = printed();
    ASSERT_EQ(jobs.size(), 3);
    const QStringList expected{u"山田 太郎 様"_s, u"川口 <b>花子</b> 様"_s, u"山本 次郎 様"_s};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(jobs[i].second.join(u'\f').simplified().contains(expected[i])) << jobs[i].second.join(u'\f').toStdString();
    EXPECT_EQ(bytes(letter), before);
}

}  // namespace
