#include "lm_dataxfer/tests/RunFixture.h"

#include "platform/sources/testing/BiffBuilder.h"
#include "platform/sources/testing/BusySaver.h"

#include <QFile>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using xfer::TransferRun;

namespace {

constexpr int kRecords = 20000;  // 28 bytes each, 560 KB: more than two of the reader's pieces (256 KiB)
const QList<int> kTwins{10, 6000, 13000, 19990};  // one mail, pieces apart: held back and read once more at the end

// 姓,名,メール; every record of one size whatever its given name, so that a list of other names is a file of
// the same size.
QString listText(const QString& given) {
    QString text = u"姓,名,メール\r\n"_s;
    for (int i = 0; i < kRecords; ++i) {
        const QString no = u"%1"_s.arg(i, 5, 10, QChar(u'0'));
        text += u"山田"_s + no + u',' + given + u',' + (kTwins.contains(i) ? u"twin@x.jp"_s : u"m"_s + no + u"@x.jp"_s) + u"\r\n"_s;
    }
    return text;
}

enum class When { FirstPass, SecondPass, HeldRead };
enum class Change { CutToHalf, RenamedOver, Deleted, WrittenInPlace, WrittenTimeSetBack, WrittenTimeSetBackLinked };

class ChangingSourceTest : public RunFixture {
protected:
    // What is done to the file at path, as a user or an editor does it while the run reads.
    void change(Change what, const QString& path) {
        const QByteArray other = text::toCp932(listText(u"花子"_s));
        const QByteArray file = QFile::encodeName(path);
        const auto inPlace = [&] {  // the same inode, never shorter
            const int fd = ::open(file.constData(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), other.size());
            ::close(fd);
        };
        switch (what) {
        case Change::CutToHalf: ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2)); break;
        case Change::RenamedOver: {
            const QString next = write(u"next.csv"_s, other);
            ASSERT_EQ(::rename(QFile::encodeName(next).constData(), file.constData()), 0);
            break;
        }
        case Change::Deleted: ASSERT_TRUE(QFile::remove(path)); break;
        case Change::WrittenInPlace: inPlace(); break;
        case Change::WrittenTimeSetBack:
        case Change::WrittenTimeSetBackLinked: {
            struct stat st {};
            ASSERT_EQ(::stat(file.constData(), &st), 0);
            // Past the clock's tick of the scan's change time, which alone tells the write.
            for (struct timespec now {}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 &&
                                         std::pair(now.tv_sec, now.tv_nsec) <= std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);)
                ::usleep(1000);
            inPlace();
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
            // A link added moves the change time as a rename over the path does: only the bytes tell.
            if (what == Change::WrittenTimeSetBackLinked) {
                const QString link = path + u".link%1"_s.arg(++links_);
                ASSERT_EQ(::link(file.constData(), QFile::encodeName(link).constData()), 0);
            }
            break;
        }
        }
    }
    int links_ = 0;
    // The list, saved an hour ago as lists are: a change during the run is a new time, however fast it runs.
    QString list() {
        const QString path = csv(u"list.csv"_s, listText(u"太郎"_s));
        const struct timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), earlier, 0), 0);
        return path;
    }
    // Every address of the list in the book (merge), the twins' one address too.
    void addressesOfTheList() {
        book.execute(u"insert into address(address_no,mail1) with recursive n(i) as (select 0 union all select i+1 from n "
                     u"where i+1 < %1) select i+1, 'm'||substr('0000'||i, -5)||'@x.jp' from n"_s.arg(kRecords));
        book.execute(u"insert into address(address_no,mail1) values(%1,'twin@x.jp')"_s.arg(kRecords + 1));
        book.execute(u"insert into address_info(address_no,mark,create_date) select address_no,0,'2020/01/01' from address"_s);
    }
};

// The list changes while the run reads it, at each of its reads: the first pass, the second (which writes)
// and the records held back for a repeated key, read once more at the end. A file renamed over the list or
// deleted is read on as the run first found it, and the run completes with every record; a list changed in
// place stops the run, which rolls everything back, lists nothing for the manual screen and names the file and
// what changed. Before, the run read what the path held at each piece and called the work complete: half the
// records or none stored, held rows blank or of the other file.
TEST_F(ChangingSourceTest, AListChangedWhileTheRunReadsIt) {
    const struct {
        const char* what;
        xfer::TransferMode mode;
        Change change;
        When when;
        const char* refusal;  // what the message says changed; none: the run completes
    } cases[] = {
        {"import, cut to half as the second pass starts", xfer::ImportMode, Change::CutToHalf, When::SecondPass,
         "大きさが変わりました"},
        {"import, cut to half in the first pass", xfer::ImportMode, Change::CutToHalf, When::FirstPass, "大きさが変わりました"},
        {"import, another file renamed over it", xfer::ImportMode, Change::RenamedOver, When::SecondPass, nullptr},
        {"import, deleted while held records are read", xfer::ImportMode, Change::Deleted, When::HeldRead, nullptr},
        {"import, written in place at the same size", xfer::ImportMode, Change::WrittenInPlace, When::SecondPass,
         "内容が書き換えられました"},
        {"import, written in place, its time set back, while held records are read", xfer::ImportMode,
         Change::WrittenTimeSetBack, When::HeldRead, "内容が書き換えられたおそれがあります"},
        {"import, written in place, its time set back and a link added, while held records are read",
         xfer::ImportMode, Change::WrittenTimeSetBackLinked, When::HeldRead, "内容が書き換えられました"},
        {"merge, written in place, its time set back and a link added, as the second pass starts", xfer::MergeMode,
         Change::WrittenTimeSetBackLinked, When::SecondPass, "内容が書き換えられました"},
        {"merge, cut to half as the second pass starts", xfer::MergeMode, Change::CutToHalf, When::SecondPass,
         "大きさが変わりました"},
        {"merge, another file renamed over it while held records are read", xfer::MergeMode, Change::RenamedOver,
         When::HeldRead, nullptr},
    };
    const bool merging[] = {false, true};
    for (const bool merge : merging) {
        if (merge) addressesOfTheList();
        const qint64 addresses = count(u"select count(*) from address"_s);
        for (const auto& c : cases) {
            if ((c.mode == xfer::MergeMode) != merge) continue;
            SCOPED_TRACE(c.what);
            const QString path = list();
            const xfer::RunJob j =
                job(c.mode, {path}, {mapped(u"NAME1"_s), mapped(u"NAME2"_s), mapped(u"MAIL1"_s, true)});
            bool done = false;
            const auto act = [&](When now, TransferRun& run) {
                if (done || now != c.when) return;
                if (now == When::HeldRead) {  // once the first record held for a repeated key is listed
                    const xfer::RowListModel& held = merge ? run.mergeLists()->heldRecords : run.importLists()->heldRecords;
                    if (held.rows() == 0 || held.cell(held.rows() - 1, merge ? 0 : 1) != (merge ? u"重"_s : u"イン"_s)) return;
                }
                done = true;
                change(c.change, path);
            };
            Ran r = runJob(
                j,
                [&](TransferRun& run) {
                    if (run.RecordsRead == 100) act(When::FirstPass, run);
                },
                [&](TransferRun& run) {
                    act(When::SecondPass, run);
                    act(When::HeldRead, run);
                });
            ASSERT_TRUE(done);
            const xfer::RowListModel& held = merge ? r.run->mergeLists()->heldRecords : r.run->importLists()->heldRecords;

            if (c.refusal) {
                EXPECT_NE(r.outcome, TransferRun::Outcome::Completed);
                EXPECT_NE(r.outcome, TransferRun::Outcome::Stopped);
                ASSERT_EQ(r.messages.size(), 1) << r.messages.join(u'|').toStdString();
                const QString& m = r.messages[0];
                EXPECT_TRUE(m.startsWith(u"ファイル'%1'は読み込み中に変更されました。\n%2"_s.arg(path, QString::fromUtf8(c.refusal))))
                    << m.toStdString();
                EXPECT_TRUE(m.endsWith(u"\nトランザクションは取消しされた。"_s)) << m.toStdString();
                EXPECT_EQ(book.transactionLevel(), 0);
                EXPECT_EQ(count(u"select count(*) from address"_s), addresses);
                EXPECT_EQ(count(u"select count(*) from address where name1 is not null or name2 is not null"_s), 0);
                EXPECT_EQ(count(u"select count(*) from address_info where update_date is not null"_s), 0);
                EXPECT_EQ(held.rows(), 0);  // nothing for the manual screen
                EXPECT_TRUE(r.run->RunFinished);
                continue;
            }
            // Read on as the run found it: every record with its own values, none of the other file's.
            ASSERT_EQ(r.outcome, TransferRun::Outcome::Completed);
            EXPECT_EQ(r.messages, QStringList{merge ? u"マージ作業が完成されました。"_s : u"インポート作業が完成されました"_s});
            EXPECT_EQ(count(u"select count(*) from address where name2='太郎'"_s), kRecords - kTwins.size());
            EXPECT_EQ(count(u"select count(*) from address where name2 is not null and name2<>'太郎'"_s), 0);
            QStringList twins, expected;
            for (int k = 0; k < held.rows(); ++k)
                twins << (merge ? held.row(k).mid(0, 4) : held.row(k).mid(1, 4)).join(u' ');
            for (int i : kTwins)
                expected << u"%1 山田%2 太郎 twin@x.jp"_s.arg(merge ? u"重"_s : u"イン"_s).arg(i, 5, 10, QChar(u'0'));
            EXPECT_EQ(twins, expected);
            book.execute(u"update address set name1=null, name2=null"_s);  // for the next case
            book.execute(u"update address_info set update_date=null"_s);
            if (!merge) {
                book.execute(u"delete from address_info"_s);
                book.execute(u"delete from address"_s);
            }
        }
    }
}


// A workbook saved in place over and over while the run opens it, by writes (which move its times) or through
// a shared mapping kept open (which moves none once its pages are writable): the run stops, rolls back and
// names the file and what changed, as for a text file; a run that does read it reads one save whole, unless
// the saver stood still part way long enough to look like a file saved so (no reader can tell then). Before, the workbook was read whole with nothing checked (rows of both saves stored and the work
// called complete), and then once more only when its times lay within the clock's tick of the read, which a
// mapped writer's never do: rows of two saves again.
TEST_F(ChangingSourceTest, AWorkbookSavedWhileTheRunOpensIt) {
    using sources::testing::BusySaver;
    const auto save = [](const QByteArray& given) {  // every save of one size
        QByteArray cells = biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name");
        for (quint16 row = 1; row <= 20000; ++row)
            cells += biffbuild::label(row, 0, "m" + QByteArray::number(row).rightJustified(5, '0') + "@x.jp") +
                     biffbuild::label(row, 1, given);
        return biffbuild::largeCompound(biffbuild::workbookStream(cells));
    };
    const QByteArray saves[2] = {save("taro"), save("hana")};
    ASSERT_EQ(saves[0].size(), saves[1].size());
    for (const BusySaver::Way way : {BusySaver::Way::Writes, BusySaver::Way::Mapping}) {
        SCOPED_TRACE(way == BusySaver::Way::Writes ? "saved by writes" : "saved through a shared mapping");
        const QString path = write(u"book.xls"_s, saves[0]);
        xfer::RunJob j = job(xfer::ImportMode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
        j.headerFlags.setHasHeader(path, u"S$"_s, true);

        // Another program saves it (a file this process holds open is one in use, not read).
        BusySaver saver(path, saves[0], saves[1], way);
        ASSERT_EQ(saver.problem(), QString());
        int refused = 0;
        const int runs = way == BusySaver::Way::Writes ? 3 : 10;
        for (int i = 0; i < runs; ++i) {
            saver.watch();
            Ran r = runJob(j);
            ASSERT_EQ(r.messages.size(), 1) << r.messages.join(u'|').toStdString();
            EXPECT_EQ(book.transactionLevel(), 0);
            if (r.outcome == TransferRun::Outcome::Completed) {
                EXPECT_EQ(count(u"select count(*) from address where mail1 like 'm_____@x.jp'"_s), 20000);
                if (count(u"select count(distinct name1) from address"_s) != 1) {
                    EXPECT_GE(saver.longestStill(), saver.shortestHidingStill()) << "rows of two saves from a file that never stood still";
                }
                book.execute(u"delete from address_info"_s);
                book.execute(u"delete from address"_s);
                continue;
            }
            ++refused;
            EXPECT_EQ(r.outcome, TransferRun::Outcome::Changed);
            EXPECT_TRUE(r.messages[0].startsWith(u"ファイル'%1'は読み込み中に変更されました。\n"_s.arg(path))) << r.messages[0].toStdString();
            EXPECT_TRUE(r.messages[0].endsWith(u"\nトランザクションは取消しされた。"_s)) << r.messages[0].toStdString();
            EXPECT_EQ(count(u"select count(*) from address"_s), 0);
        }
        EXPECT_GT(refused, 0);
    }
}

// A workbook saved the usual way while the run opens it: the save has cut it to nothing and written half of
// it when the run reads it, and writes the rest once the run has read that half (which makes no workbook).
// The run stops, rolls back and names the file and what changed, for an import and a merge alike; the same
// half left alone is named, as before, among the files that could not be read. Before, the run filed the
// save as a damaged file ("…書き込めなかったデータがあります。…Excel 97-2003 のブックとして読めません") and
// committed.
TEST_F(ChangingSourceTest, AWorkbookSavedTheUsualWayWhileTheRunOpensIt) {
    QByteArray cells = biffbuild::label(0, 0, "mail") + biffbuild::label(0, 1, "name");
    for (quint16 row = 1; row <= 200; ++row)
        cells += biffbuild::label(row, 0, "m" + QByteArray::number(row).rightJustified(5, '0') + "@x.jp") +
                 biffbuild::label(row, 1, "taro");
    const QByteArray whole = biffbuild::largeCompound(biffbuild::workbookStream(cells));
    const qsizetype written = whole.size() / 2;
    for (const xfer::TransferMode mode : {xfer::ImportMode, xfer::MergeMode}) {
        for (const bool goesOn : {true, false}) {
            const bool merge = mode == xfer::MergeMode;
            SCOPED_TRACE(std::string(merge ? "merge" : "import") + (goesOn ? ", the save going on" : ", left alone"));
            const QString path = write(u"book.xls"_s, whole.left(written));
            xfer::RunJob j = job(mode, {path}, {mapped(u"MAIL1"_s, true), mapped(u"NAME1"_s)});
            j.headerFlags.setHasHeader(path, u"S$"_s, true);
            bool opening = false, saved = false;
            const Ran r = runJob(
                j,
                [&](TransferRun&) {
                    if (!opening || !goesOn || saved) return;
                    saved = true;
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
                    f.write(whole.mid(written));
                },
                {}, [&](const QString& source) { opening = source == path; });
            EXPECT_EQ(saved, goesOn);
            EXPECT_EQ(book.transactionLevel(), 0);
            EXPECT_EQ(count(u"select count(*) from address"_s), 0);
            ASSERT_EQ(r.messages.size(), 1) << r.messages.join(u'|').toStdString();
            if (goesOn) {
                EXPECT_EQ(r.outcome, TransferRun::Outcome::Changed);
                EXPECT_EQ(r.messages[0], u"ファイル'%1'は読み込み中に変更されました。\n大きさが変わりました (%2 → %3 バイト)\n"
                                         u"トランザクションは取消しされた。"_s.arg(path).arg(written).arg(whole.size()));
                EXPECT_TRUE(r.run->RunFinished);
            } else {
                EXPECT_EQ(r.outcome, TransferRun::Outcome::Completed);
                EXPECT_EQ(r.messages[0], u"%1は終了しましたが、書き込めなかったデータがあります。\n読み込めなかったファイル：\n"
                                         u"%2: Excel 97-2003 のブックとして読めません"_s.arg(merge ? u"マージ作業"_s : u"インポート作業"_s, path));
            }
        }
    }
}

}  // namespace
