#include "lm_dataxfer/ListSave.h"
#include "lm_dataxfer/SaveTarget.h"
#include "lm_dataxfer/StagedFile.h"
#include "lm_dataxfer/tests/ExportFixture.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/files/testing/FileModes.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using xfer::WriteOutcome;

// The question before a text file with characters CP932 lacks is put at its path.
QString lostQuestion(qint64 values, const QString& first) {
    return u"Shift-JIS（CP932）で書けない文字を含むデータが%1件あります。その文字は「?」として書き込まれます。"
           u"続けますか。\n最初のデータ：「%2」"_s.arg(values).arg(first);
}

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class ExportTest : public ExportFixture {
protected:
    // Three addresses, stored out of order, holding every kind of value the export formats.
    void addSampleAddresses() {
        addAddress(3, {{u"NAME1"_s, u"山田"_s}, {u"NAME2"_s, u"太郎"_s}, {u"MAIL1"_s, u"a,b@x.jp"_s},
                       {u"BIRTH"_s, u"2004/09/08"_s}, {u"AGE"_s, 25.0}, {u"DM"_s, true},
                       {u"NOTE"_s, u"He said \"hi\", twice"_s}});
        addAddress(1, {{u"NAME1"_s, u"髙橋"_s}, {u"MAIL1"_s, u"1,234"_s}, {u"BIRTH"_s, u"1999/12/31 23:05:00"_s},
                       {u"AGE"_s, 2.5}, {u"DM"_s, false}, {u"NOTE"_s, u"😀①"_s}});
        addAddress(2, {{u"NAME1"_s, u"A"_s}, {u"AGE"_s, 1e20}});
    }
    static std::vector<std::pair<QString, QString>> sampleColumns() {
        return {{u"姓,名"_s, u"NAME1,NAME2"_s}, {u"メール"_s, u"MAIL1"_s}, {u"誕生日"_s, u"BIRTH"_s},
                {u"年齢"_s, u"AGE"_s},       {u"DM"_s, u"DM"_s},       {u"備考"_s, u"NOTE"_s}};
    }
};

// The text file to the byte: ascending ADDRESS_NO, the header on and off, values holding a comma or a
// quote quoted with their quotes doubled ("1,234" too: it is a text), a column of two fields with a Null
// ("髙橋 "), dates with and without a time, numbers in plain decimal form, True/False, Null as nothing,
// CP932 with "?" for what it lacks (asked about first), CR LF.
TEST_F(ExportTest, TextFileToTheByte) {
    addSampleAddresses();
    const QString records = u"髙橋 ,\"1,234\",1999/12/31 23:05:00,2.5,False,?①\r\n"
                            u"A ,,,100000000000000000000,,\r\n"
                            u"山田 太郎,\"a,b@x.jp\",2004/09/08,25,True,\"He said \"\"hi\"\", twice\"\r\n"_s;
    const QString header = u"'姓 名','メール','誕生日','年齢','DM','備考'\r\n"_s;
    for (const bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader);
        const xfer::RunJob j = exportJob(withHeader ? u"h.csv"_s : u"n.csv"_s, sampleColumns(), withHeader);
        const Written w = runExport(j);
        ASSERT_EQ(w.outcome, WriteOutcome::Written);
        const QByteArray file = bytes(j.exportPath);
        const QString expected = (withHeader ? header : QString()) + records;
        EXPECT_EQ(file, text::toCp932(expected));
        EXPECT_EQ(text::fromCp932(file), expected);
        ASSERT_EQ(w.shown.size(), 2);
        EXPECT_EQ(w.shown[0].text, lostQuestion(1, u"😀①"_s));
        EXPECT_EQ(w.shown[0].buttons, forms::Buttons::OkCancel);
        EXPECT_EQ(w.shown[0].icon, forms::Icon::Exclamation);
        EXPECT_EQ(w.shown[1].text, u"データがファイル'%1'にエクスポートされました。"_s.arg(j.exportPath));
        EXPECT_EQ(w.shown[1].icon, forms::Icon::Information);
        EXPECT_EQ(w.startedPath, j.exportPath);
        EXPECT_EQ(w.maximum, 3);
        EXPECT_EQ(w.lastRecord, 3);
    }
    EXPECT_EQ(outEntries(), (QStringList{u"h.csv"_s, u"n.csv"_s}));
    // The mode of any new file of the user's.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(out.filePath(u"h.csv"_s)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~umask);
}

// Stored text goes to the file byte for byte as CP932 writes it, whatever it holds: quoting for a comma, a
// quote, CR and LF, a NUL kept, an empty value or a Null alone on a line written as "" (so that the line
// stays a record), CP932's own bytes for its characters, "?" for each one it lacks (the values counted, the
// first named), and a number stored in a text field as its text.
TEST_F(ExportTest, StoredTextToTheByte) {
    const struct {
        QVariant stored;
        QByteArray line;
    } cases[] = {
        {u"a,b"_s, "\"a,b\""},
        {u"say \"x\""_s, "\"say \"\"x\"\"\""},
        {u"l1\r\nl2"_s, "\"l1\r\nl2\""},
        {u"cr\r"_s, "\"cr\r\""},
        {u"lf\n"_s, "\"lf\n\""},
        {QString::fromUtf16(u"a\0b", 3), QByteArray("a\0b", 3)},
        {u""_s, "\"\""},
        {QVariant(), "\"\""},
        {u"①髙～ｱｲ"_s, "\x87\x40\xFB\xFC\x81\x60\xB1\xB2"},
        {u"😀"_s, "?"},
        {u"é, ü"_s, "\"?, ?\""},
        {u"山\u00A0田"_s, "\x8E\x52?\x93\x63"},
        {42, "42"},
        {2.5, "2.5"},
    };
    QByteArray expected;
    int no = 0;
    for (const auto& c : cases) {
        addAddress(++no, {{u"NOTE"_s, c.stored}});
        expected += c.line + "\r\n";
    }
    const xfer::RunJob j = exportJob(u"edge.csv"_s, {{u"備考"_s, u"NOTE"_s}}, false);
    const Written w = runExport(j);
    ASSERT_EQ(w.outcome, WriteOutcome::Written);
    EXPECT_EQ(bytes(j.exportPath), expected);
    ASSERT_EQ(w.shown.size(), 2);
    EXPECT_EQ(w.shown[0].text, lostQuestion(3, u"😀"_s));
}

// The condition set and the mark mode choose the addresses, in ascending ADDRESS_NO; a value in a
// condition is only a value.
TEST_F(ExportTest, TheSelectionChoosesTheAddresses) {
    for (const auto& [no, name] : std::vector<std::pair<int, QString>>{{5, u"中山"_s}, {3, u"山本"_s}, {1, u"山田"_s}, {4, u"谷"_s}, {2, u"川"_s}})
        addAddress(no, {{u"NAME1"_s, name}});
    setMarks({1, 4, 5});
    testing_books::addCondition(book, 5, 1, u"NAME1"_s, u"S"_s, {u"1"_s, u"山"_s});
    testing_books::addCondition(book, 8, 1, u"NAME1"_s, u"S"_s, {u"3"_s, u"x' OR '1'='1"_s});
    const struct {
        int cond, mode;
        QString lines;  // "" : nothing selected
    } cases[] = {
        {0, 0, u"山田\r\n川\r\n山本\r\n谷\r\n中山\r\n"_s},
        {0, 2, u"山田\r\n谷\r\n中山\r\n"_s},
        {0, 1, u"川\r\n山本\r\n"_s},
        {5, 0, u"山田\r\n山本\r\n中山\r\n"_s},
        {5, 2, u"山田\r\n中山\r\n"_s},
        {5, 1, u"山本\r\n"_s},
        {8, 0, QString()},
        {99, 2, u"山田\r\n谷\r\n中山\r\n"_s},  // a set without rows: every address, with the filter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cond << ' ' << c.mode);
        const xfer::RunJob j = exportJob(u"sel%1-%2.csv"_s.arg(c.cond).arg(c.mode), {{u"姓"_s, u"NAME1"_s}}, false, c.cond, c.mode);
        const Written w = runExport(j);
        if (c.lines.isEmpty()) {
            EXPECT_EQ(w.outcome, WriteOutcome::Empty);
            EXPECT_FALSE(QFileInfo::exists(j.exportPath));
        } else {
            EXPECT_EQ(w.outcome, WriteOutcome::Written);
            EXPECT_EQ(bytes(j.exportPath), text::toCp932(c.lines));
        }
    }
}

TEST_F(ExportTest, AnEmptySelectionSaysSoAndWritesNoFile) {
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    const xfer::RunJob j = exportJob(u"none.csv"_s, {{u"姓"_s, u"NAME1"_s}}, true, 0, 2);
    const Written w = runExport(j);
    EXPECT_EQ(w.outcome, WriteOutcome::Empty);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.shown[0].text, u"データがない"_s);
    EXPECT_EQ(w.shown[0].icon, forms::Icon::Information);
    EXPECT_EQ(w.maximum, -1) << "the window never shows a file";
    EXPECT_TRUE(outEntries().isEmpty());
}

// The question about characters CP932 lacks counts every value holding one and names the first (a long
// one by its start); it comes once the rows are written and before the file is put at its path, so Cancel
// leaves nothing at the path and no end message follows. Without such characters nothing is asked, and a
// workbook, which holds every character, asks nothing either.
TEST_F(ExportTest, CancelAtTheLostCharactersQuestionLeavesNothing) {
    addMany(1, 6000, [](int no) { return u"名前%1 と長めの説明文"_s.arg(no); });
    const QString memo = u"한국어 메모 "_s.repeated(8);
    book.execute(u"update address set NOTE=? where address_no=3"_s, {memo});
    book.execute(u"update address set NAME1='x😀y' where address_no=5999"_s);
    const xfer::RunJob j = exportJob(u"cancel.csv"_s, {{u"姓"_s, u"NAME1"_s}, {u"備考"_s, u"NOTE"_s}}, true);
    Written w;
    xfer::WriteCallbacks cb = recording(w, {forms::Answer::Cancel});
    qint64 writtenWhenAsked = 0;
    cb.message = [&, record = cb.message](const QString& text, forms::Buttons buttons, forms::Icon icon) {
        for (QDirIterator it(xfer::StagedFile::stagingBase(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            writtenWhenAsked += it.nextFileInfo().size();
        return record(text, buttons, icon);
    };
    w.outcome = xfer::ExportRun(book, j, cb).run();
    EXPECT_GT(writtenWhenAsked, 0) << "the rows were staged before the question";
    EXPECT_EQ(w.outcome, WriteOutcome::Cancelled);
    EXPECT_TRUE(QDir(xfer::StagedFile::stagingBase()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(w.texts(), QStringList{lostQuestion(2, memo.left(40) + u'…')});
    EXPECT_EQ(w.lastRecord, 6000);
    EXPECT_TRUE(outEntries().isEmpty());

    book.execute(u"update address set NAME1='x,y', NOTE=NULL where address_no in (3, 5999)"_s);
    const Written clean = runExport(j);
    EXPECT_EQ(clean.outcome, WriteOutcome::Written);
    EXPECT_EQ(clean.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(j.exportPath)});

    office::testing::FakeOfficeScope office;
    book.execute(u"update address set NAME1='x😀y' where address_no=5999"_s);
    const xfer::RunJob wb = exportJob(u"lost.xls"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    const Written workbook = runExport(wb, {forms::Answer::Cancel});
    EXPECT_EQ(workbook.outcome, WriteOutcome::Written);
    EXPECT_EQ(workbook.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(wb.exportPath)});
    EXPECT_EQ(office.provider().app->workbooks[0]->cells[5998].value(0), QVariant(u"x😀y"_s));
}

// An old file at the path (the overwrite question answered with OK leaves it there) stays as it was
// through an export that writes nothing: no data, a cancel at the question, a failure half way. Only a
// complete new file replaces it.
TEST_F(ExportTest, AnOldFileIsReplacedOnlyByACompleteOne) {
    addAddress(1, {{u"NAME1"_s, u"x😀y"_s}});
    const QString old = write(u"out/old.csv"_s, "old list");
    const xfer::RunJob j = exportJob(u"old.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    const xfer::RunJob none = exportJob(u"old.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false, 0, 2);
    struct Case {
        const char* what;
        std::function<Written()> run;
        WriteOutcome outcome;
    };
    const std::vector<Case> cases{
        {"no data", [&] { return runExport(none); }, WriteOutcome::Empty},
        {"cancelled", [&] { return runExport(j, {forms::Answer::Cancel}); }, WriteOutcome::Cancelled},
        {"failed", [&] {
             rlimit before{};
             ::getrlimit(RLIMIT_FSIZE, &before);
             rlimit limited = before;
             limited.rlim_cur = 4;
             const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             ::setrlimit(RLIMIT_FSIZE, &limited);
             const Written w = runExport(j);
             ::setrlimit(RLIMIT_FSIZE, &before);
             std::signal(SIGXFSZ, oldHandler);
             return w;
         }, WriteOutcome::Failed},
    };
    forms::ScriptedMessages messages;
    for (const Case& c : cases) {
        messages.answer(forms::Answer::Ok);
        ASSERT_TRUE(xfer::clearSaveTarget(nullptr, old)) << c.what;
        EXPECT_EQ(messages.texts().value(0), u"指定したファイル'old.csv'が既に存在します、新いファイルを上書きしますか？"_s);
        messages.clear();
        EXPECT_EQ(c.run().outcome, c.outcome) << c.what;
        EXPECT_EQ(bytes(old), QByteArray("old list")) << c.what;
        EXPECT_EQ(outEntries(), QStringList{u"old.csv"_s}) << c.what;
    }
    EXPECT_EQ(runExport(j).outcome, WriteOutcome::Written);
    EXPECT_EQ(bytes(old), text::toCp932(u"x?y\r\n"_s));
    EXPECT_EQ(outEntries(), QStringList{u"old.csv"_s});
}

// What a killed export left goes with the next export: its private staging folder and the copy it
// kept beside a target on another file system (found from its record). Another Lumaro's live folder
// stays. Nothing is staged beside the target.
TEST_F(ExportTest, AKilledExportsLeftoversGoWithTheNextOne) {
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString base = xfer::StagedFile::stagingBase();
    const QString killed = base + u'/' + QString::number(ended.processId()) + u"-AbCdEf"_s;
    const QString living = base + u'/' + QString::number(::getppid()) + u"-GhIjKl"_s;
    const QString copyLeft = out.filePath(u".list.csv-zz.csv"_s);
    for (const QString& f : QStringList{killed + u"/list.csv"_s, living + u"/other.csv"_s, copyLeft}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
        write(QDir(dir.path()).relativeFilePath(f), "山田");
    }
    write(QDir(dir.path()).relativeFilePath(killed + u"/beside"_s), QFile::encodeName(copyLeft));

    const xfer::RunJob j = exportJob(u"list.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    Written w;
    xfer::WriteCallbacks cb = recording(w);
    QStringList besideWhileWriting;
    cb.progress = [&](qint64) { besideWhileWriting = outEntries(); };
    w.outcome = xfer::ExportRun(book, j, cb).run();
    ASSERT_EQ(w.outcome, WriteOutcome::Written);
    EXPECT_EQ(besideWhileWriting, QStringList{}) << "staged in the program's private folder";
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(copyLeft));
    EXPECT_TRUE(QFileInfo::exists(living + u"/other.csv"_s));
    EXPECT_EQ(outEntries(), QStringList{u"list.csv"_s});
}

// A target on another file system than the program folder: the complete file is copied beside it and
// renamed there; nothing is left beside it or in the private folder.
TEST_F(ExportTest, ATargetOnAnotherFileSystem) {
    QTemporaryDir other(u"/dev/shm/lumaro-export-test-XXXXXX"_s);
    struct stat home {}, there {};
    QDir().mkpath(xfer::StagedFile::stagingBase());
    if (!other.isValid() || ::stat(QFile::encodeName(xfer::StagedFile::stagingBase()).constData(), &home) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || home.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system (/dev/shm) beside the test folder";
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    xfer::RunJob j = exportJob(u"list.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    j.exportPath = other.filePath(u"list.csv"_s);
    write(u"out/old"_s, "x");
    QFile::copy(out.filePath(u"old"_s), j.exportPath);
    ASSERT_EQ(runExport(j).outcome, WriteOutcome::Written);
    EXPECT_EQ(bytes(j.exportPath), text::toCp932(u"山田\r\n"_s));
    EXPECT_EQ(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{u"list.csv"_s});
    EXPECT_TRUE(QDir(xfer::StagedFile::stagingBase()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// More addresses than a 16-bit count holds.
TEST_F(ExportTest, CountsPast32767) {
    addMany(1, 33000, [](int no) { return QString::number(no); });
    const xfer::RunJob j = exportJob(u"many.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    const Written w = runExport(j);
    ASSERT_EQ(w.outcome, WriteOutcome::Written);
    EXPECT_EQ(w.maximum, 33000);
    EXPECT_EQ(w.lastRecord, 33000);
    const QByteArray file = bytes(j.exportPath);
    EXPECT_EQ(file.count("\r\n"), 33000);
    EXPECT_TRUE(file.endsWith("\r\n32999\r\n33000\r\n"));
}

// Only fields of the book are read, each on its own; a mapping that names another, or none, writes nothing.
TEST_F(ExportTest, ColumnsNameOnlyFieldsOfTheBook) {
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    const struct {
        std::vector<std::pair<QString, QString>> columns;
        QString message;
    } cases[] = {
        {{{u"姓"_s, u"NAME1"_s}, {u"x"_s, u"GONE"_s}}, u"マッピングの項目「GONE」はこのデータベースにありません。"_s},
        {{{u"x"_s, u"NAME1\" FROM ADDRESS; --"_s}}, u"マッピングの項目「NAME1\" FROM ADDRESS; --」はこのデータベースにありません。"_s},
        {{{u"x"_s, u"ADDRESS_NO"_s}}, u"マッピングの項目「ADDRESS_NO」はこのデータベースにありません。"_s},
        {{}, u"マッピングをして下さい。"_s},
    };
    for (const auto& c : cases) {
        const Written w = runExport(exportJob(u"bad.csv"_s, c.columns, true));
        EXPECT_EQ(w.outcome, WriteOutcome::Failed);
        EXPECT_EQ(w.texts(), QStringList{c.message});
        EXPECT_TRUE(outEntries().isEmpty());
    }
    // Ids are found whatever their case, and a field in two columns is read once.
    const xfer::RunJob j = exportJob(u"case.csv"_s, {{u"a"_s, u"name1"_s}, {u"b"_s, u"NAME1,Name1"_s}}, false);
    ASSERT_EQ(runExport(j).outcome, WriteOutcome::Written);
    EXPECT_EQ(bytes(j.exportPath), text::toCp932(u"山田,山田 山田\r\n"_s));
}

// A write that fails says so, names the file and the reason, and leaves nothing behind.
TEST_F(ExportTest, AFailedWriteLeavesNothing) {
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    const QString notAFolder = out.filePath(u"plain"_s);
    write(u"out/plain"_s, "x");
    xfer::RunJob j = exportJob(u"x.csv"_s, {{u"姓"_s, u"NAME1"_s}}, true);
    j.exportPath = notAFolder + u"/list.csv"_s;
    Written w = runExport(j);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.shown[0].text, u"ファイル'%1'に書き込めませんでした。\n%2"_s.arg(j.exportPath, reason(ENOTDIR)));
    EXPECT_EQ(outEntries(), QStringList{u"plain"_s});

    j.exportPath = dir.filePath(u"gone/list.csv"_s);  // a folder removed since it was chosen
    w = runExport(j);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(w.texts().value(0).endsWith(reason(ENOENT)));
}

TEST_F(ExportTest, AReadOnlyFolderIsRefused) {
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::ExeOwner);
    const Written w = [&] {
        const files::testing::ModesApply modes;  // for root too
        EXPECT_EQ(modes.problem(), QString());
        return runExport(exportJob(u"ro.csv"_s, {{u"姓"_s, u"NAME1"_s}}, true));
    }();
    QFile::setPermissions(out.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(w.texts().value(0).endsWith(reason(EACCES)));
    EXPECT_TRUE(outEntries().isEmpty());
}

// The disk fills up half way (a file size limit stands in for it: writes past it fail as on a full disk).
TEST_F(ExportTest, AFullDiskHalfWayLeavesNothing) {
    addMany(1, 8000, [](int no) { return u"名前%1と長めの説明文"_s.arg(no); });
    const xfer::RunJob j = exportJob(u"full.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Written w = runExport(j);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(w.texts().value(0).startsWith(u"ファイル'%1'に書き込めませんでした。\n"_s.arg(j.exportPath)));
    EXPECT_LT(w.lastRecord, 8000) << "it fails before the end";
    EXPECT_TRUE(outEntries().isEmpty());
}

// A workbook through the office layer: typed cells (numbers, dates with and without a time, Booleans,
// texts as they are, commas and quotes and all), empty cells for Null, titles unchanged, one sheet
// "アドレス"; nothing is asked.
TEST_F(ExportTest, WorkbookCellsKeepTheirTypes) {
    office::testing::FakeOfficeScope office;
    addSampleAddresses();
    const xfer::RunJob j = exportJob(u"list.XLS"_s, sampleColumns(), true);
    const Written w = runExport(j);
    ASSERT_EQ(w.outcome, WriteOutcome::Written);
    ASSERT_EQ(office.provider().app->workbooks.size(), 1u);
    const office::testing::FakeWorkbook& sheet = *office.provider().app->workbooks[0];
    EXPECT_EQ(sheet.sheetName, u"アドレス"_s);
    EXPECT_FALSE(sheet.isOpen());
    ASSERT_EQ(sheet.cells.size(), 4u);
    const QVariant null;
    const std::vector<QVariantList> expected{
        {u"姓,名"_s, u"メール"_s, u"誕生日"_s, u"年齢"_s, u"DM"_s, u"備考"_s},
        {u"髙橋 "_s, u"1,234"_s, QDateTime(QDate(1999, 12, 31), QTime(23, 5)), 2.5, false, u"😀①"_s},
        {u"A "_s, null, null, 1e20, null, null},
        {u"山田 太郎"_s, u"a,b@x.jp"_s, QDate(2004, 9, 8), 25.0, true, u"He said \"hi\", twice"_s},
    };
    for (size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(sheet.cells[r].size(), expected[r].size()) << r;
        for (qsizetype c = 0; c < expected[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << r << ',' << c);
            EXPECT_EQ(sheet.cells[r][c].typeId(), expected[r][c].typeId());
            EXPECT_EQ(sheet.cells[r][c], expected[r][c]);
        }
    }
    EXPECT_EQ(w.texts(), QStringList{u"データがファイル'%1'にエクスポートされました。"_s.arg(j.exportPath)});
    // The fake stores its text form; the file is at the path, and only there.
    EXPECT_TRUE(bytes(j.exportPath).startsWith(u"アドレス\n"_s.toUtf8()));
    EXPECT_EQ(outEntries(), QStringList{u"list.XLS"_s});
}

// Rows go to the workbook in blocks; every record lands on its own row, in order.
TEST_F(ExportTest, ManyRowsFillTheWorkbookInOrder) {
    office::testing::FakeOfficeScope office;
    addMany(1, 4500, [](int no) { return QString::number(no); });
    const Written w = runExport(exportJob(u"many.xls"_s, {{u"姓"_s, u"NAME1"_s}}, false));
    ASSERT_EQ(w.outcome, WriteOutcome::Written);
    const auto& cells = office.provider().app->workbooks[0]->cells;
    ASSERT_EQ(cells.size(), 4500u);
    for (const size_t r : {size_t(0), size_t(1999), size_t(2000), size_t(4499)})
        EXPECT_EQ(cells[r].value(0), QVariant(QString::number(r + 1))) << r;
}

// An Excel 97-2003 sheet holds 65,536 rows: one more is refused before anything is written, never cut.
TEST_F(ExportTest, AWorkbookHoldsAtMost65536Rows) {
    office::testing::FakeOfficeScope office;
    addMany(1, 65536, [](int no) { return QString::number(no); });
    const Written refused = runExport(exportJob(u"long.xls"_s, {{u"姓"_s, u"NAME1"_s}}, true));
    EXPECT_EQ(refused.outcome, WriteOutcome::Failed);
    EXPECT_EQ(refused.texts(),
              QStringList{u"Excel形式（.xls）のシートは65536行までです（65537行）。CSV形式で出力してください。"_s});
    EXPECT_TRUE(office.provider().app == nullptr || office.provider().app->workbooks.empty());
    EXPECT_TRUE(outEntries().isEmpty());
    const Written full = runExport(exportJob(u"long.xls"_s, {{u"姓"_s, u"NAME1"_s}}, false));
    ASSERT_EQ(full.outcome, WriteOutcome::Written);
    EXPECT_EQ(office.provider().app->workbooks[0]->cells.size(), 65536u);
}

TEST_F(ExportTest, WorkbookWithoutTheSpreadsheetApplication) {
    office::testing::FakeOfficeScope office;
    office.provider().installed = false;
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    Written w = runExport(exportJob(u"list.xls"_s, {{u"姓"_s, u"NAME1"_s}}, false));
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_TRUE(w.shown[0].text.startsWith(u"Excel形式（.xls）のファイルを書くには LibreOffice Calc が必要です。\n"_s))
        << w.shown[0].text.toStdString();
    EXPECT_TRUE(outEntries().isEmpty());
    // Text still works.
    EXPECT_EQ(runExport(exportJob(u"list.csv"_s, {{u"姓"_s, u"NAME1"_s}}, false)).outcome, WriteOutcome::Written);
}

TEST_F(ExportTest, AWorkbookThatCannotBeStoredLeavesNothing) {
    office::testing::FakeOfficeScope office;
    office.provider().start();
    office.provider().app->failSave = true;
    addAddress(1, {{u"NAME1"_s, u"山田"_s}});
    const xfer::RunJob j = exportJob(u"list.xls"_s, {{u"姓"_s, u"NAME1"_s}}, false);
    const Written w = runExport(j);
    EXPECT_EQ(w.outcome, WriteOutcome::Failed);
    EXPECT_TRUE(w.texts().value(0).startsWith(u"ファイル'%1'に書き込めませんでした。\n"_s.arg(j.exportPath)));
    EXPECT_FALSE(office.provider().app->workbooks[0]->isOpen());
    EXPECT_TRUE(outEntries().isEmpty());
}

TEST(ExportPaths, WorkbookByTheNameOfThePath) {
    const struct {
        QString path;
        bool exportBook, listBook;
    } cases[] = {
        {u"C:/data/list.xls"_s, true, true},  {u"/home/u/LIST.Xls"_s, true, true},
        {u"/home/u/list.csv"_s, false, false}, {u"/home/u/old.xls/list.csv"_s, true, true},
        {u".xls"_s, true, false},              {u"/home/u/list.txt"_s, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xfer::ExportRun::isWorkbookPath(c.path), c.exportBook) << c.path.toStdString();
        EXPECT_EQ(xfer::isListWorkbookPath(c.path), c.listBook) << c.path.toStdString();
    }
}

TEST(ExportCells, TextOfEachType) {
    const struct {
        QVariant cell;
        QString text;
    } cases[] = {
        {QVariant(), QString()},
        {u"a,\"b\""_s, u"a,\"b\""_s},
        {25.0, u"25"_s},
        {-0.0, u"0"_s},
        {0.1, u"0.1"_s},
        {-1234567.25, u"-1234567.25"_s},
        {1e20, u"100000000000000000000"_s},
        {1.5e-7, u"0.00000015"_s},
        {true, u"True"_s},
        {false, u"False"_s},
        {QDate(2004, 9, 8), u"2004/09/08"_s},
        {QDateTime(QDate(2004, 9, 8), QTime(7, 5, 3)), u"2004/09/08 07:05:03"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(xfer::cellText(c.cell), c.text) << c.text.toStdString();
}

}  // namespace
