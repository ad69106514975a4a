// A source another program saves between the moment the windows read it (the source window's OK reads the
// first, the data check every one) and the run that reads it again: the import and merge runs the user starts
// through Mio, with the saver in a process of its own standing still part way through its save.
#include "lm_dataxfer/Check_data.h"
#include "lm_dataxfer/RunStart.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "lm_dataxfer/tests/ScriptedChain.h"
#include "platform/grid/FlexGrid.h"
#include "platform/sources/testing/BiffBuilder.h"
#include "platform/sources/testing/StepSaver.h"
#include "platform/text/Cp932.h"

#include <QDeadlineTimer>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using sources::testing::StepSaver;

namespace {

constexpr int kRecords = 2000;  // a workbook of several sectors: a save half done holds rows of both saves
const QString kAgain = u"保存が終わってから、ファイルのﾁｪｯｸで読み込み直して実行してください。"_s;

QString mailOf(int i) { return u"m%1@x.jp"_s.arg(i, 5, 10, QChar(u'0')); }

// mail,name and a record per address, every one of one size whatever the given name.
QByteArray listOf(const QString& given) {
    QString text = u"mail,name\r\n"_s;
    for (int i = 1; i <= kRecords; ++i) text += mailOf(i) + u',' + given + u"\r\n"_s;
    return text::toCp932(text);
}
QByteArray bookOf(const QByteArray& given) {
    QByteArray cells = biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name");
    for (quint16 row = 1; row <= kRecords; ++row)
        cells += biffbuild::label(row, 0, mailOf(row).toLatin1()) + biffbuild::label(row, 1, given);
    return biffbuild::largeCompound(biffbuild::workbookStream(cells));
}

class SavedSource : public ScriptedChain {
protected:
    // Profile 1 (merge) and 2 (import), each mapping MAIL1 as the key of column 1 and NAME1 (overwritten) of
    // column 2.
    void SetUp() override {
        ScriptedChain::SetUp();
        for (const auto& [no, use] : {std::pair(1, u"M"_s), std::pair(2, u"I"_s)}) {
            addProfile(no, use == u"M" ? u"差し込み"_s : u"取り込み"_s, use);
            c->execute(u"insert into mapping values(?,'MAIL1','1',1,-1,'1')"_s, {no});
            c->execute(u"insert into mapping values(?,'NAME1','2',2,0,'1')"_s, {no});
        }
    }
    // Every address of the lists, without a name (for a merge).
    void addressesOfTheLists() {
        c->execute(u"insert into address(address_no,mail1) with recursive n(i) as (select 1 union all select i+1 from n "
                   u"where i < %1) select i, 'm'||substr('0000'||i, -5)||'@x.jp' from n"_s.arg(kRecords));
        c->execute(u"insert into address_info(address_no,mark,create_date) select address_no,0,'2020/01/01' from address"_s);
    }
    // A source written now, as saved an hour ago: a save since is a new time.
    QString source(const QString& name, const QByteArray& bytes) {
        const QString path = write(u"lists/"_s + name, bytes);
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), earlier, 0), 0);
        return path;
    }
    // The transfer as the user goes through it: the profile, the sources chosen, ﾁｪｯｸ (every names row
    // ticked), OK; then, at the moment of the run, `meanwhile` (the saver's step) and 実行.
    void transfer(bool merge, const QStringList& paths, const std::function<void()>& meanwhile) {
        const xfer::CatchRunJobs realRuns([this](const xfer::RunJob& job) { xfer::startTransferRun(session, job); });
        runProfile(0);
        dialogs.onModal([&](QDialog* screen) {
            Mapping_csv* w = as<Mapping_csv>(screen);
            dialogs.onModal([&](QDialog* sourceWindow) {
                Merge_file* f = as<Merge_file>(sourceWindow);
                for (const QString& path : paths) {
                    dialogs.chooseFile(path);
                    f->chooseFile(f->fileGrid()->rows() - 1);
                }
                dialogs.onModal([&](QDialog* checkWindow) {
                    auto* check = as<Check_data>(checkWindow);
                    const QDeadlineTimer deadline(std::chrono::seconds(60));
                    while (check->filling() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                    ASSERT_FALSE(check->filling()) << "the data check's fill did not end";
                    for (int r = 0; r < int(check->checkRows().size()); ++r)
                        if (check->checkRows()[size_t(r)].kind == xfer::CheckRow::Kind::Names) check->checkGrid()->setChecked(r, 1, true);
                    press(check, "closeButton");
                });
                press(f, "checkButton");
                press(f, "okButton");
            });
            press(w, "fileSetupButton");
            ASSERT_EQ(w->mappingGrid()->rows(), 2);
            meanwhile();
            runWindow(false);
            press(w, "runButton");
        });
        if (merge)
            mio.Data_Merge(bookConn, baseConn);
        else
            mio.Data_Import(bookConn, baseConn);
    }
    // A case begins on a book of no address (an import) or of every address of the lists (a merge), with
    // no window of an earlier case (a merge that stopped leaves its windows with their sources); the
    // addresses it holds.
    qint64 freshBook(bool merge) {
        unloadChain();
        c->execute(u"delete from address_info"_s);
        c->execute(u"delete from address"_s);
        if (merge) addressesOfTheLists();
        messages.clear();
        return count(u"select count(*) from address"_s);
    }
    // The run stopped, naming the file and what changed: the book as before it, its addresses none named or
    // updated, no transaction left.
    void stoppedAsBefore(const QString& path, const QString& found, qint64 addresses) {
        EXPECT_EQ(session.AddrConn.isOpen() ? session.AddrConn.transactionLevel() : 0, 0);
        EXPECT_EQ(messages.texts(), QStringList{u"ファイル'%1'は読み込み中に変更されました。\n%2\n%3\nトランザクションは取消しされた。"_s.arg(
                                        path, found, kAgain)});
        EXPECT_EQ(count(u"select count(*) from address"_s), addresses);
        EXPECT_EQ(count(u"select count(*) from address where name1 is not null"_s), 0);
        EXPECT_EQ(count(u"select count(*) from address_info where update_date is not null"_s), 0);
    }
    // The run completed: every record of the list stored with its name.
    void completed(bool merge, const QString& name) {
        EXPECT_EQ(session.AddrConn.isOpen() ? session.AddrConn.transactionLevel() : 0, 0);
        EXPECT_EQ(messages.texts(), QStringList{merge ? u"マージ作業が完成されました。"_s : u"インポート作業が完成されました"_s});
        EXPECT_EQ(count(u"select count(*) from address where name1='%1'"_s.arg(name)), kRecords);
    }
};

// A list cut to nothing or to its names line by a save going on at the moment of the run, after the windows
// read it with its records (OK the first source, the data check the second): the run stops, rolls back and
// names the file and what changed, nothing stored, for an import and a merge. Left alone, the list imports and
// merges as before. Before, the run read the cut list as one without records and said
// 「…完成されました」 with nothing stored.
TEST_F(SavedSource, AListCutBySaveAtTheRunIsNamedAndNothingStored) {
    const QString emptied = u"前に読み込んだときから空になりました"_s;
    const QString cut = u"前に読み込んだときにあったレコードがなくなりました (1 行目だけが残っています)"_s;
    const qsizetype namesLine = listOf(u"太郎"_s).indexOf('\n') + 1;
    const struct {
        const char* what;
        bool merge;
        bool second;  // the list cut is the second source, which only the data check read
        std::vector<StepSaver::Step> save;
        QString found;  // what the message says changed; empty: left alone, the run completes
    } cases[] = {
        {"import, cut to nothing", false, false, {StepSaver::cutTo(0)}, emptied},
        {"import, cut to its names line", false, false, {StepSaver::cutTo(namesLine)}, cut},
        {"import of two, the second cut to nothing", false, true, {StepSaver::cutTo(0)}, emptied},
        {"import, left alone", false, false, {}, {}},
        {"merge, cut to its names line", true, false, {StepSaver::cutTo(0), StepSaver::write(0, "mail,name\r\n")}, cut},
        {"merge of two, the second cut to nothing", true, true, {StepSaver::cutTo(0)}, emptied},
        {"merge, left alone", true, false, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 addresses = freshBook(k.merge);
        QStringList paths{source(u"list.csv"_s, listOf(u"太郎"_s))};
        if (k.second) paths << source(u"more.csv"_s, text::toCp932(u"mail,name\r\nx@x.jp,次郎\r\n"_s));
        StepSaver saver(paths.last(), k.save);
        ASSERT_EQ(saver.problem(), QString());
        transfer(k.merge, paths, [&] {
            for (size_t s = 0; s < k.save.size(); ++s) ASSERT_TRUE(saver.next()) << saver.problem().toStdString();
        });
        if (k.found.isEmpty())
            completed(k.merge, u"太郎"_s);
        else
            stoppedAsBefore(paths.last(), k.found, addresses);
    }
}

// A workbook or a list that another program keeps mapped and writes through the mapping, standing still half
// way through a save at the moment of the run: no time of the file moves, and the run's two reads agree, so
// nothing in the run's own reading tells a save half done; but the bytes are not those the windows read with
// the same times. The run stops and names the file, nothing stored. The saver holding it mapped and writing
// nothing, the source imports as before. Before, the run stored rows of both saves and said 「…完成されました」.
TEST_F(SavedSource, ASourceHalfSavedThroughAMappingIsNamedAndNothingStored) {
    const QString mapped = u"前に読み込んだときから、ファイルの時刻が変わらないまま内容が書き換えられました"_s;
    const QByteArray books[2] = {bookOf("taro"), bookOf("hana")};
    const QByteArray lists[2] = {listOf(u"太郎"_s), listOf(u"花子"_s)};
    ASSERT_EQ(books[0].size(), books[1].size());
    ASSERT_EQ(lists[0].size(), lists[1].size());
    const struct {
        const char* what;
        bool merge;
        bool book;
        bool goesOn;  // the saver writes half of its save; else it holds the mapping and writes nothing
    } cases[] = {
        {"import of a workbook", false, true, true},
        {"merge of a workbook", true, true, true},
        {"merge of a list", true, false, true},
        {"import of a workbook left alone", false, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const qint64 addresses = freshBook(k.merge);
        const QByteArray* saves = k.book ? books : lists;
        if (k.book) c->execute(u"update profile set app_id=?"_s, {xfer::kAppIdWorkbook});
        const QString path = source(k.book ? u"book.xls"_s : u"list.csv"_s, saves[0]);
        const QByteArray half = saves[1].left(saves[1].size() / 2);
        // The saver maps the file and writes each of its pages once: from then on its writes move no time.
        StepSaver saver(path, {StepSaver::writeMapped(0, k.goesOn ? half : saves[0].left(half.size()))});
        ASSERT_EQ(saver.problem(), QString());
        struct stat shown {}, now {};
        transfer(k.merge, {path}, [&] {
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &shown), 0);
            ASSERT_TRUE(saver.next()) << saver.problem().toStdString();
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
            ASSERT_TRUE(now.st_mtim.tv_sec == shown.st_mtim.tv_sec && now.st_mtim.tv_nsec == shown.st_mtim.tv_nsec &&
                        now.st_ctim.tv_sec == shown.st_ctim.tv_sec && now.st_ctim.tv_nsec == shown.st_ctim.tv_nsec)
                << "the mapping's write moved the file's times";
        });
        c->execute(u"update profile set app_id=?"_s, {xfer::kAppIdText});
        if (k.goesOn)
            stoppedAsBefore(path, mapped, addresses);
        else
            completed(k.merge, k.book ? u"taro"_s : u"太郎"_s);
    }
}

}  // namespace
