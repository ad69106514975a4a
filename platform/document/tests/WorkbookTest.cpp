// Workbooks of the LibreOffice module against the real soffice of LibreOfficeTest.cpp's environment: typed
// cells stored as Excel 97-2003 and read back through Lumaro's own source reader, saves that fail leaving
// nothing behind, closing, quitting, and LibreOffice without Calc.
#include "platform/document/Office.h"
#include "platform/document/tests/LibreOfficeFixture.h"
#include "platform/files/testing/ReadOnlyMount.h"
#include "platform/sources/SourceReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using namespace lotest;

const QString kProgram = u"/usr/lib/libreoffice/program"_s;

QString calcMissing() {
    if (!QFileInfo(kProgram + u"/libsclo.so"_s).exists()) return u"LibreOffice Calc is not installed (Debian: libreoffice-calc)"_s;
    return {};
}

QByteArray firstBytes(const QString& file, qint64 count) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(count) : QByteArray();
}

QString describe(const QVariant& v) {
    if (!v.isValid()) return u"Null"_s;
    return QString::fromLatin1(v.metaType().name()) + u' ' + v.toString();
}

// The same type and value; numbers as doubles within rounding.
bool sameCell(const QVariant& got, const QVariant& wanted) {
    if (got.isValid() != wanted.isValid()) return false;
    if (!wanted.isValid()) return true;
    if (got.typeId() != wanted.typeId()) return false;
    if (wanted.typeId() == QMetaType::Double) return qFuzzyCompare(got.toDouble() + 1.0, wanted.toDouble() + 1.0);
    return got == wanted;
}

class Workbooks : public LibreOffice {
protected:
    void SetUp() override {
        LibreOffice::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (const QString why = calcMissing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override {
        for (const auto& book : books)
            if (book->isOpen()) book->close();
        LibreOffice::TearDown();
    }
    std::shared_ptr<office::Workbook> addWorkbook() {
        books.push_back(app->addWorkbook());
        return books.back();
    }
    std::vector<std::shared_ptr<office::Workbook>> books;
};

const QVariant kEmpty;

TEST_F(Workbooks, TypedCellsReadBackThroughTheSourceReader) {
    auto book = addWorkbook();
    EXPECT_TRUE(book->isOpen());
    book->setSheetName(u"アドレス"_s);
    const QDateTime noon(QDate(2004, 9, 8), QTime(13, 45, 30));
    const QDateTime midnight(QDate(2000, 1, 1), QTime(0, 0));
    book->setCells(0, 0, {
        {u"名前"_s, u"カナ"_s, u"コード"_s, u"式"_s, u"数"_s, u"日付"_s, u"日時"_s, u"可否"_s},
        {u"山田 太郎"_s, u"ﾔﾏﾀﾞ ﾀﾛｳ"_s, u"0123"_s, u"=1+1"_s, 42, QDate(2004, 9, 8), noon, true},
        {u"1,234"_s, u"2004/09/08"_s, u"TRUE"_s, QString(), -7.25, QDate(1999, 12, 31), midnight, false},
        {u"①㈱髙 ～"_s, 1234567890123.5},  // shorter than the others
        // The last two are empty: nothing may be written there (the sheet stays eight columns wide).
        {kEmpty, u"'先頭"_s, u" 空白 "_s, 0.1, qint64(-5), QDate(2010, 1, 1), kEmpty, true, kEmpty, kEmpty},
        {u"x"_s, u"y"_s, u"z"_s, 1u, 2.0f, QDate(2011, 2, 3), noon, false},
    });
    // A second block over part of the first: a number where a date was, a date where a Boolean was, and an
    // empty value that empties its cell.
    book->setCells(4, 5, {{7, u"上書き"_s, QDate(2020, 2, 29)}, {true, kEmpty, 3}});
    const QString file = scratchFile(u"typed.xls"_s);
    book->saveAs(file);
    EXPECT_TRUE(book->isOpen());
    EXPECT_EQ(firstBytes(file, 4), QByteArray("\xD0\xCF\x11\xE0"));  // an OLE compound file: Excel 97-2003

    sources::SourceReader reader;
    reader.open(file);
    EXPECT_EQ(reader.tableNames(), QStringList{u"アドレス$"_s});
    ASSERT_EQ(reader.fieldCount(), 8);
    QStringList names;
    for (int f = 0; f < reader.fieldCount(); ++f) names << reader.fieldName(f);
    EXPECT_EQ(names, (QStringList{u"名前"_s, u"カナ"_s, u"コード"_s, u"式"_s, u"数"_s, u"日付"_s, u"日時"_s, u"可否"_s}));
    const std::vector<QVariantList> wanted = {
        {u"山田 太郎"_s, u"ﾔﾏﾀﾞ ﾀﾛｳ"_s, u"0123"_s, u"=1+1"_s, 42.0, QDate(2004, 9, 8), noon, true},
        {u"1,234"_s, u"2004/09/08"_s, u"TRUE"_s, kEmpty, -7.25, QDate(1999, 12, 31), midnight, false},
        {u"①㈱髙 ～"_s, 1234567890123.5, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
        {kEmpty, u"'先頭"_s, u" 空白 "_s, 0.1, -5.0, 7.0, u"上書き"_s, QDate(2020, 2, 29)},
        {u"x"_s, u"y"_s, u"z"_s, 1.0, 2.0, true, kEmpty, 3.0},
    };
    ASSERT_EQ(reader.recordCount(), qint64(wanted.size()));
    for (const QVariantList& record : wanted) {
        for (int f = 0; f < reader.fieldCount(); ++f)
            EXPECT_TRUE(sameCell(reader.value(f), record[f]))
                << "record " << reader.position() + 1 << ", " << names[f].toStdString() << ": "
                << describe(reader.value(f)).toStdString() << ", wanted " << describe(record[f]).toStdString();
        reader.moveNext();
    }
}

TEST_F(Workbooks, TwoBlocksAtAnOffsetAndLargeBlocks) {
    auto book = addWorkbook();
    book->setSheetName(u"アドレス"_s);
    // More rows than LibreOffice gets in one call, so the rows go in several.
    std::vector<QVariantList> rows;
    for (int i = 0; i < 4500; ++i)
        rows.push_back({u"%1"_s.arg(i, 5, 10, QChar(u'0')), i, QDate(2000, 1, 1).addDays(i), i % 2 == 0});
    book->setCells(1, 0, rows);
    book->setCells(0, 0, {{u"番号"_s, u"数"_s, u"日付"_s, u"可否"_s}});
    book->setCells(2, 5, {{u"右"_s}, {kEmpty}, {u"右下"_s}});
    const QString file = scratchFile(u"blocks.xls"_s);
    book->saveAs(file);

    sources::SourceReader reader;
    reader.open(file);
    ASSERT_EQ(reader.fieldCount(), 6);
    EXPECT_EQ(reader.fieldName(5), u"F6"_s);
    ASSERT_EQ(reader.recordCount(), 4500);
    for (int i = 0; i < 4500; ++i, reader.moveNext()) {
        const QVariant right = i == 1 ? QVariant(u"右"_s) : i == 3 ? QVariant(u"右下"_s) : QVariant();
        const bool ok = reader.value(0) == QVariant(u"%1"_s.arg(i, 5, 10, QChar(u'0'))) &&
                        sameCell(reader.value(1), double(i)) && reader.value(2) == QVariant(QDate(2000, 1, 1).addDays(i)) &&
                        reader.value(3) == QVariant(i % 2 == 0) && sameCell(reader.value(4), QVariant()) &&
                        sameCell(reader.value(5), right);
        if (!ok) {
            ADD_FAILURE() << "record " << i << ": " << describe(reader.value(0)).toStdString() << ", "
                          << describe(reader.value(1)).toStdString() << ", " << describe(reader.value(2)).toStdString()
                          << ", " << describe(reader.value(3)).toStdString() << ", "
                          << describe(reader.value(5)).toStdString();
            break;
        }
    }
}

// An .xls cell takes 32,767 characters: that much reads back whole, more is refused rather than cut.
TEST_F(Workbooks, ATextLongerThanACellTakesIsRefused) {
    auto book = addWorkbook();
    const QString full(32767, u'長');
    book->setCells(0, 0, {{full, QString(32768, u'x')}});
    const QString file = scratchFile(u"long-text.xls"_s);
    try {
        book->saveAs(file);
        ADD_FAILURE() << "stored a text longer than a cell takes";
    } catch (const office::Error& e) {
        EXPECT_EQ(e.number(), office::Failed);
        EXPECT_TRUE(e.description().contains(u"32,767"_s)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(u"1 行 2 列"_s)) << e.description().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    book->setCells(0, 1, {{u"短い"_s}});  // overwritten by a short one, it fits
    book->saveAs(file);
    sources::SourceReader reader;
    reader.open(file);
    ASSERT_EQ(reader.recordCount(), 0);  // the only row is the names row
    EXPECT_EQ(reader.fieldName(0), full);
    EXPECT_EQ(reader.fieldName(1), u"短い"_s);
}

TEST_F(Workbooks, SavesReplaceTheFileAndFailuresLeaveNothing) {
    auto book = addWorkbook();
    book->setCells(0, 0, {{u"見出し"_s}, {u"値"_s}});
    const QString folder = scratchFile(u"saves"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    auto entries = [&] { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };

    // An existing file is replaced.
    const QString file = folder + u"/list.xls"_s;
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    book->saveAs(file);
    EXPECT_EQ(firstBytes(file, 4), QByteArray("\xD0\xCF\x11\xE0"));
    EXPECT_EQ(entries(), QStringList{u"list.xls"_s});
    // With the permissions of any new file of this process (soffice's own umask keeps its files private).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << st.st_mode;

    // A missing folder.
    const QString lost = folder + u"/missing/list.xls"_s;
    EXPECT_EQ(errorNumber([&] { book->saveAs(lost); }), office::Failed);
    EXPECT_FALSE(QFileInfo::exists(folder + u"/missing"_s));

    // A folder in the way of the file: LibreOffice has stored, the rename fails, its file goes.
    ASSERT_TRUE(QDir().mkpath(folder + u"/taken.xls/inside"_s));
    EXPECT_EQ(errorNumber([&] { book->saveAs(folder + u"/taken.xls"_s); }), office::Failed);
    EXPECT_TRUE(QFileInfo(folder + u"/taken.xls/inside"_s).isDir());
    EXPECT_EQ(entries(), (QStringList{u"list.xls"_s, u"taken.xls"_s}));

    // More rows than an Excel 97-2003 sheet holds: refused, instead of LibreOffice dropping them silently.
    book->setCells(65536, 0, {{u"65,537 行目"_s}});
    try {
        book->saveAs(folder + u"/long.xls"_s);
        ADD_FAILURE() << "stored more than 65,536 rows";
    } catch (const office::Error& e) {
        EXPECT_EQ(e.number(), office::Failed);
        EXPECT_TRUE(e.description().contains(u"65,536"_s)) << e.description().toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{u"list.xls"_s, u"taken.xls"_s}));
    book->setCells(65536, 0, {{QString()}});
    book->saveAs(folder + u"/long.xls"_s);  // emptied again, it fits
    EXPECT_TRUE(QFileInfo::exists(folder + u"/long.xls"_s));

    // A folder the process may not write in: by its mode, or for root (who writes any folder) a read-only
    // mount of it.
    const QString locked = scratchFile(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    std::optional<files::testing::ReadOnlyMount> mount;
    if (::geteuid() == 0) {
        mount.emplace(locked, locked);
        if (!mount->problem().isEmpty()) GTEST_SKIP() << "the read-only folder case: " << mount->problem().toStdString();
    }
    EXPECT_EQ(errorNumber([&] { book->saveAs(locked + u"/list.xls"_s); }), office::Failed);
    EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    mount.reset();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Workbooks, SheetNamesCalcRefusesAndClosing) {
    auto book = addWorkbook();
    EXPECT_EQ(errorNumber([&] { book->setSheetName(u"a/b"_s); }), office::Failed);
    EXPECT_EQ(errorNumber([&] { book->setSheetName(QString()); }), office::Failed);
    EXPECT_EQ(errorNumber([&] { book->setCells(-1, 0, {{1}}); }), office::Failed);
    // Never one of the documents.
    EXPECT_TRUE(app->documents().empty());
    EXPECT_EQ(errorNumber([&] { app->activeDocument(); }), office::NoDocument);

    book->close();
    EXPECT_FALSE(book->isOpen());
    EXPECT_EQ(errorNumber([&] { book->setCells(0, 0, {{1}}); }), office::NoDocument);
    EXPECT_EQ(errorNumber([&] { book->setSheetName(u"アドレス"_s); }), office::NoDocument);
    const QString file = scratchFile(u"closed.xls"_s);
    EXPECT_EQ(errorNumber([&] { book->saveAs(file); }), office::NoDocument);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(errorNumber([&] { book->close(); }), office::NoDocument);

    // One let go while open is closed behind the scenes; the application goes on.
    app->addWorkbook()->setCells(0, 0, {{u"手放す"_s}});
    auto next = addWorkbook();
    next->setCells(0, 0, {{u"次"_s}});
    next->saveAs(scratchFile(u"next.xls"_s));
    EXPECT_TRUE(QFileInfo::exists(scratchFile(u"next.xls"_s)));
}

class WorkbookProcess : public Workbooks {};

TEST_F(WorkbookProcess, QuitAndShutdownCloseWorkbooks) {
    auto saved = addWorkbook();
    saved->setCells(0, 0, {{u"保存済み"_s}});
    saved->saveAs(scratchFile(u"quit.xls"_s));
    saved->setCells(1, 0, {{u"後で変更"_s}});
    auto fresh = addWorkbook();  // never stored
    fresh->setCells(0, 0, {{u"未保存"_s}});
    auto doc = app->add();
    doc->typeText(u"文書"_s);
    doc->saveAs(scratchFile(u"quit.doc"_s));
    doc->typeText(u" 追加"_s);
    // Save stores the documents only: a workbook has no file of its own to store into.
    app->quit(office::Close::Save);
    EXPECT_FALSE(app->isRunning());
    EXPECT_FALSE(saved->isOpen());
    EXPECT_FALSE(fresh->isOpen());
    EXPECT_EQ(errorNumber([&] { fresh->setCells(0, 0, {{1}}); }), office::Failed);
    EXPECT_EQ(errorNumber([&] { fresh->close(); }), office::Failed);
    sources::SourceReader reader;
    reader.open(scratchFile(u"quit.xls"_s));
    EXPECT_EQ(reader.recordCount(), 0);  // the change after the save went with the workbook

    app = office::start();
    auto open = app->addWorkbook();
    open->setCells(0, 0, {{u"終わり"_s}});
    office::provider().shutdown();
    EXPECT_FALSE(open->isOpen());
    EXPECT_EQ(errorNumber([&] { open->saveAs(scratchFile(u"after.xls"_s)); }), office::Failed);
    EXPECT_FALSE(QFileInfo::exists(scratchFile(u"after.xls"_s)));
    app = office::start();
}

// With a display, ending LibreOffice asks about every changed document it shows; a workbook is never shown,
// so quitting asks nothing about it (the quit would otherwise wait for an answer).
TEST_F(WorkbookProcess, QuitWithADisplayAsksNothingAboutWorkbooks) {
    if (const QString why = PrivateDisplay::missing(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    office::provider().shutdown();
    PrivateDisplay display;
    ASSERT_TRUE(display.start()) << display.error().toStdString();
    app = office::start();
    app->setVisible(true);
    auto book = app->addWorkbook();
    book->setCells(0, 0, {{u"変更あり"_s}});
    const QList<pid_t> pids = sofficeChildren();
    ASSERT_EQ(pids.size(), 1);
    // A question would hold the quit until answered: soffice is killed after 20 s, which ends it.
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
        for (int i = 0; i < 400 && !done; ++i) QThread::msleep(50);
        if (!done) ::kill(pids[0], SIGKILL);
    });
    QElapsedTimer clock;
    clock.start();
    try {
        app->quit(office::Close::AskUser);
    } catch (const office::Error& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    done = true;
    watchdog.join();
    EXPECT_LT(clock.elapsed(), 20000) << "LibreOffice asked about the workbook";
    EXPECT_FALSE(app->isRunning());
    EXPECT_FALSE(book->isOpen());
    display.stop();
    app = office::start();
}

// A LibreOffice as Debian installs it without libreoffice-calc: links to the installed one, less the files
// of that package. soffice.bin is copied and fundamentalrc rewritten to name this folder, so that LibreOffice
// takes its installation from here; its presets are linked file by file (a linked folder is not copied into
// the profile).
QString linkWithoutCalc(const QString& root) {
    const QStringList calcFiles = {
        u"program/libanalysislo.so"_s, u"program/libdatelo.so"_s,   u"program/libpricinglo.so"_s,
        u"program/libscdlo.so"_s,      u"program/libscfiltlo.so"_s, u"program/libsclo.so"_s,
        u"program/libscuilo.so"_s,     u"program/libsolverlo.so"_s, u"program/libvbaobjlo.so"_s,
        u"program/libwpftcalclo.so"_s, u"program/pagein-calc"_s,    u"program/scalc"_s,
        u"share/.registry/calc.xcd"_s, u"share/calc"_s,             u"share/config/soffice.cfg/modules/scalc"_s,
        u"share/registry/calc.xcd"_s};  // share/registry: Debian's link to /etc/libreoffice/registry
    const QString installed = QFileInfo(kProgram).absolutePath();
    std::function<QString(const QString&, bool)> mirror = [&](const QString& relative, bool whole) -> QString {
        const QDir from(installed + u'/' + relative);
        if (!QDir().mkpath(root + u'/' + relative)) return u"cannot make "_s + root + u'/' + relative;
        for (const QFileInfo& entry : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
            if (calcFiles.contains(path) || path == u"program/fundamentalrc"_s) continue;
            const bool holdsCalc = std::any_of(calcFiles.begin(), calcFiles.end(),
                                               [&](const QString& f) { return f.startsWith(path + u'/'); });
            if (entry.isDir() && (holdsCalc || whole || path == u"presets"_s)) {
                if (const QString why = mirror(path, whole || path == u"presets"_s); !why.isEmpty()) return why;
            } else if (path == u"program/soffice.bin"_s) {
                if (!QFile::copy(entry.filePath(), root + u'/' + path)) return u"cannot copy soffice.bin"_s;
            } else if (!QFile::link(entry.filePath(), root + u'/' + path)) {
                return u"cannot link "_s + path;
            }
        }
        return {};
    };
    if (const QString why = mirror(QString(), false); !why.isEmpty()) return why;
    QFile rc(kProgram + u"/fundamentalrc"_s);
    if (!rc.open(QIODevice::ReadOnly)) return u"cannot read fundamentalrc"_s;
    QString text = QString::fromUtf8(rc.readAll());
    const QString here = QUrl::fromLocalFile(root).toString(QUrl::FullyEncoded);
    text.replace(QUrl::fromLocalFile(installed).toString(QUrl::FullyEncoded), here);
    text.replace(u"file:///etc/libreoffice/registry"_s, here + u"/share/registry"_s);
    QFile copy(root + u"/program/fundamentalrc"_s);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(text.toUtf8()) < 0) return u"cannot write fundamentalrc"_s;
    return {};
}

TEST_F(WorkbookProcess, WithoutCalcAWorkbookIsNotInstalledAndDocumentsStillWork) {
    const QString root = scratchFile(u"lo-without-calc"_s);
    const QString why = linkWithoutCalc(root);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    office::provider().shutdown();
    qputenv("LUMARO_OFFICE_PROGRAM", QFile::encodeName(root + u"/program"_s));
    try {
        app = office::start();
        try {
            app->addWorkbook();
            ADD_FAILURE() << "a workbook without Calc";
        } catch (const office::Error& e) {
            EXPECT_EQ(e.number(), office::NotInstalled) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(u"LibreOffice Calc"_s)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(u"libreoffice-calc"_s)) << e.description().toStdString();
        }
        EXPECT_TRUE(app->isRunning());
        auto doc = app->add();
        doc->typeText(u"文書は書ける"_s);
        EXPECT_EQ(doc->texts(office::Stories::Body), QStringList{u"文書は書ける"_s});
        doc->close(office::Close::Discard);
    } catch (const office::Error& e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    office::provider().shutdown();
    qunsetenv("LUMARO_OFFICE_PROGRAM");
    app = office::start();
}

}  // namespace
