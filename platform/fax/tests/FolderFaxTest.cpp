#include "platform/fax/FolderFaxProgram.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class FolderFax : public ::testing::Test {
protected:
    void SetUp() override {
        QFile pdf(source.filePath(u"doc.pdf"_s));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4 test document\n");
    }
    fax::FolderFaxSettings settings(bool wait = false) const { return {folder.path(), wait, 10}; }
    QString read(const QString& name) const {
        QFile f(folder.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static fax::Recipient recipient() {
        return {u"03-1234-5678"_s, u"taro@example.jp"_s, u"山田 太郎 "_s, u"様"_s, u"ルマロ商事\r\nX=1"_s,
                u"営業部"_s, u"部長"_s, u"03-9999-0000"_s};
    }
    QStringList entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir folder;
    QTemporaryDir source;
};

}  // namespace

TEST_F(FolderFax, JobFilesAppearWholeUnderTheirNamesWithTheSidecar) {
    fax::FolderFaxProgram program(settings());
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    fax::Sender sender;
    sender.name = u"ルマロ"_s;
    sender.phone = u"0312345678"_s;
    program.setSender(sender);
    const int n = program.request(recipient());
    EXPECT_EQ(n, 1);
    // Nothing is written before the document is handed over.
    EXPECT_FALSE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(n))));
    program.deliver(n, source.filePath(u"doc.pdf"_s));
    EXPECT_EQ(read(u"fax-1.pdf"_s), u"%PDF-1.4 test document\n"_s);
    const QString sidecar = read(u"fax-1.txt"_s);
    EXPECT_TRUE(sidecar.startsWith(u"request=1\nfax=03-1234-5678\nname=山田 太郎 \nhonorific=様\n"_s)) << sidecar.toStdString();
    // A line break in data cannot make a line of its own.
    EXPECT_TRUE(sidecar.contains(u"\ncompany=ルマロ商事X=1\n"_s));
    EXPECT_FALSE(sidecar.contains(u"\nX=1"_s));
    EXPECT_TRUE(sidecar.contains(u"\nsender_name=ルマロ\n"_s));
    EXPECT_TRUE(sidecar.contains(u"\ndocument=fax-1.pdf\n"_s));
    // No temporary file is left behind; only the counter and its lock remain beside the job.
    EXPECT_EQ(entries(), (QStringList{u".lumaro-fax-counter"_s, u"fax-1.pdf"_s, u"fax-1.txt"_s}));
    // Handed over counts as sent.
    ASSERT_TRUE(results.wait(2000));
    EXPECT_EQ(results.at(0).at(0).toString(), u"1,NORMAL,0"_s);
}

TEST_F(FolderFax, NumbersGoOnAcrossProgramsAndAWithdrawnRequestWritesNothing) {
    {
        fax::FolderFaxProgram first(settings());
        first.open();
        EXPECT_EQ(first.request(recipient()), 1);
        first.withdraw(1);
        EXPECT_EQ(first.request(recipient()), 2);
    }
    fax::FolderFaxProgram second(settings());
    second.open();
    EXPECT_EQ(second.request(recipient()), 3);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-1.pdf"_s)));
    EXPECT_THROW(second.deliver(1, source.filePath(u"doc.pdf"_s)), fax::Error);
}

TEST_F(FolderFax, ASidecarThatCannotBeWrittenLeavesNoDocument) {
    fax::FolderFaxProgram program(settings());
    program.open();
    const int n = program.request(recipient());
    // Something in the sidecar's place that a file cannot replace.
    ASSERT_TRUE(QDir(folder.path()).mkdir(fax::FolderFaxProgram::sidecarName(n)));
    try {
        program.deliver(n, source.filePath(u"doc.pdf"_s));
        FAIL() << "delivered";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::Refused);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath(fax::FolderFaxProgram::pdfName(n))));
}

TEST_F(FolderFax, AFolderThatIsNotThereCannotBeOpened) {
    fax::FolderFaxProgram program({folder.filePath(u"missing"_s), false, 10});
    try {
        program.open();
        FAIL() << "opened";
    } catch (const fax::Error& e) {
        EXPECT_EQ(e.kind(), fax::Error::Kind::Connection);
        EXPECT_TRUE(e.reason().contains(u"missing"_s));
    }
}

TEST_F(FolderFax, OutcomesWrittenBesideTheJobAreReportedAndOpenJobsAreCalledOffOnClose) {
    fax::FolderFaxProgram program(settings(true));
    QSignalSpy results(&program, &fax::FaxProgram::result);
    program.open();
    for (int i = 0; i < 4; ++i) program.deliver(program.request(recipient()), source.filePath(u"doc.pdf"_s));
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"fax-1.done"_s, "");
    write(u"fax-2.failed"_s, "33 busy\n");
    write(u"fax-3.failed"_s, "no code\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 3; }, 5000));
    QStringList texts;
    for (const auto& r : results) texts << r.at(0).toString();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"1,NORMAL,0"_s, u"2,ERROR,33"_s, u"3,ERROR,99"_s}));
    program.close();
    // Job 4 had no outcome: it is taken back; the others were taken by their sender.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-4.txt"_s)));
    EXPECT_FALSE(QFile::exists(folder.filePath(u"fax-4.pdf"_s)));
    EXPECT_TRUE(QFile::exists(folder.filePath(u"fax-1.pdf"_s)));
    QTest::qWait(50);
    EXPECT_EQ(results.size(), 3);
}
