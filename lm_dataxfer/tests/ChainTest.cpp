#include "lm_dataxfer/Add_Profile.h"
#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/lm_dataxfer.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/forms/TextLimit.h"
#include "platform/forms/testing/Typing.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/Cp932.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeyColumn = 2;

class Chain : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        c = std::make_unique<db::Connection>(bookConn);
        QDir().mkpath(dir.filePath(u"lists"_s));
        db::Connection(baseConn).execute(u"UPDATE SYSTEM_PATH SET PATH_NAME = ?"_s, {dir.filePath(u"lists"_s)});
    }
    void TearDown() override {
        for (auto unload : {xfer::windows::unloadAddProfile, xfer::windows::unloadSelProfile, xfer::windows::unloadMappingCsv,
                            xfer::windows::unloadMergeFile, xfer::windows::unloadCheckData})
            unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c.reset();
        TransferFixture::TearDown();
    }
    template <typename W>
    static W* as(QDialog* d) {
        W* w = qobject_cast<W*>(d);
        EXPECT_NE(w, nullptr) << (d ? d->objectName().toStdString() : "none");
        return w;
    }
    static void press(QWidget* w, const char* name) { w->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    static bool enabled(Sel_Profile* p, const char* key) { return p->toolButton(QString::fromLatin1(key))->isEnabled(); }
    void addProfile(qint32 no, const QString& name, const QString& use, const QString& app = xfer::kAppIdText) {
        c->execute(u"insert into profile values(?,?,?,?)"_s, {no, name, app, use});
        c->execute(u"update seqno set profile=?"_s, {no});
    }
    int count(const QString& sql) { return c->scalar(sql).toInt(); }
    // The source window, driven: the file chosen and OK.
    void chooseSource(const QString& path) {
        dialogs.onModal([this, path](QDialog* d) {
            Merge_file* w = as<Merge_file>(d);
            dialogs.chooseFile(path);
            w->chooseFile(0);
            press(w, "okButton");
        });
    }
    // Rows chosen with Ctrl, then the grid clicked (which sets its buttons).
    static void selectRows(grid::FlexGrid* g, const QList<int>& rows) {
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (g->click && !rows.isEmpty()) g->click(rows.last(), 1);
    }

    std::unique_ptr<db::Connection> c;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    xfer::CatchRunJobs runs;
};

TEST_F(Chain, ImportThroughANewProfile) {
    addProfile(4, u"merge one"_s, u"M"_s);
    const QString csv = write(u"lists/list.csv"_s, text::toCp932(u"氏,名,メール\r\n山田,太郎,t@example.jp\r\n"_s));
    bool reached = false;
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"インポート"_s);
        EXPECT_EQ(p->profileList()->count(), 0);  // the merge profile is not listed
        EXPECT_TRUE(enabled(p, "add"));
        EXPECT_TRUE(enabled(p, "close"));
        EXPECT_FALSE(enabled(p, "alter"));
        EXPECT_FALSE(enabled(p, "remove"));
        EXPECT_FALSE(enabled(p, "run"));
        p->toolButton(u"add"_s)->trigger();
    });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        EXPECT_EQ(a->windowTitle(), u"プロファイルの追加"_s);
        EXPECT_EQ(a->appNameCombo()->currentText(), xfer::kAppIdText);
        // The box takes what PROFILE.NAME holds (100 characters), so nothing typed is cut when stored.
        EXPECT_EQ(forms::lengthLimit(a->profileNameEdit()), 100);
        formstesting::typeText(a->profileNameEdit(), QString(110, u'名'));
        EXPECT_EQ(a->profileNameEdit()->text(), QString(100, u'名'));
        a->profileNameEdit()->setText(u"O'Brien's list"_s);
        QTest::keyClick(a->profileNameEdit(), Qt::Key_Return);  // Enter is next
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        reached = true;
        EXPECT_EQ(w->windowTitle(), u"マッピングの指定"_s);
        EXPECT_EQ(xfer::state().CurrentProfileNo, 5);
        EXPECT_FALSE(w->findChild<QPushButton*>(u"runButton"_s)->isEnabled());
        EXPECT_TRUE(w->findChild<QPushButton*>(u"outputButton"_s)->isHidden());
        chooseSource(csv);
        press(w, "fileSetupButton");
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 3);
        EXPECT_EQ(g->textMatrix(0, 0), u"氏"_s);
        EXPECT_TRUE(w->findChild<QPushButton*>(u"runButton"_s)->isEnabled());

        selectRows(w->fieldList(), {0, 2});  // 姓 and メール onto columns 1 and 3
        selectRows(g, {0, 2});
        press(w, "mapButton");
        EXPECT_EQ(g->textMatrix(0, 1), u"姓"_s);
        EXPECT_EQ(g->textMatrix(2, 1), u"メール"_s);
        EXPECT_EQ(w->fieldList()->textMatrix(0, 4), u"-1"_s);
        selectRows(w->fieldList(), {0});
        selectRows(g, {1});
        press(w, "mapButton");
        EXPECT_EQ(messages.texts(), QStringList{u"項目「姓」は既に使用されています。"_s});
        EXPECT_EQ(g->textMatrix(1, 1), QString());

        messages.clear();
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"キーは必須です。キーを入力してください。"_s});
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(runs.jobs().empty());
        // Stored even though the run was refused.
        EXPECT_EQ(count(u"select count(*) from mapping where profile_no=5"_s), 2);

        g->setChecked(0, kKeyColumn, true);
        press(w, "runButton");
        EXPECT_FALSE(w->isVisible());
    });
    Mio().Data_Import(bookConn, baseConn);
    ASSERT_TRUE(reached);

    db::Recordset rs = c->query(u"select * from profile where profile_no=5"_s);
    EXPECT_EQ(rs.text(u"NAME"_s), u"O'Brien's list"_s);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"I"_s);
    EXPECT_EQ(count(u"select profile from seqno"_s), 5);

    ASSERT_EQ(runs.jobs().size(), 1u);
    const xfer::RunJob& job = runs.jobs().front();
    EXPECT_EQ(job.mode, xfer::ImportMode);
    EXPECT_EQ(job.profileNo, 5);
    EXPECT_EQ(job.appId, xfer::kAppIdText);
    EXPECT_EQ(job.sources, QStringList{csv});
    EXPECT_TRUE(QRegularExpression(u"^\\d{14}\\.CSV$"_s).match(job.errorFileName).hasMatch()) << job.errorFileName.toStdString();
    EXPECT_EQ(job.errorFilePath, QDir(forms::programFolder()).filePath(u"data/"_s + job.errorFileName));
    EXPECT_TRUE(QFileInfo(QDir(forms::programFolder()).filePath(u"data"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(job.errorFilePath));  // made by the run, at its first rejected record
    EXPECT_EQ(xfer::state().ErrorFileName, job.errorFileName);
    ASSERT_EQ(job.mapping.size(), 3u);
    EXPECT_EQ(job.mapping[0].ids, u"NAME1"_s);
    EXPECT_EQ(job.mapping[0].key, u"-1"_s);
    EXPECT_EQ(job.mapping[2].ids, u"MAIL1"_s);
    EXPECT_EQ(job.fields.size(), 7u);
    EXPECT_EQ(count(u"select count(*) from mapping where profile_no=5 and is_key=true"_s), 1);
}

TEST_F(Chain, AFailedProfileInsertOpensNoMapping) {
    addProfile(3, u"old"_s, u"I"_s);
    c->execute(u"update seqno set profile=2"_s);  // behind: the next number is taken
    dialogs.onModal([](QDialog* d) { as<Sel_Profile>(d)->toolbarClick(u"add"_s); });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        a->profileNameEdit()->setText(u"new"_s);
        press(a, "nextButton");
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith(u"プロファイルを保存できませんでした。"_s));
        EXPECT_TRUE(a->isVisible());
        press(a, "cancelButton");  // ends the transfer
    });
    Mio().Data_Import(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_FALSE(xfer::windows::addProfileLoaded());
    EXPECT_FALSE(xfer::windows::selProfileLoaded());
    EXPECT_EQ(count(u"select count(*) from mapping"_s), 0);
}

TEST_F(Chain, DeleteAlterAndBack) {
    addProfile(1, u"一"_s, u"M"_s, xfer::kAppIdWorkbook);
    addProfile(2, u"二"_s, u"M"_s);
    c->execute(u"insert into mapping values(1,'NAME1',1,'1',-1,'1')"_s);
    c->execute(u"insert into mapping values(2,'NAME1',1,'1',-1,'1')"_s);
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"マージ"_s);
        ASSERT_EQ(p->profileList()->count(), 2);
        p->toolbarClick(u"remove"_s);
        EXPECT_EQ(messages.texts(), QStringList{u"プロファイルを選択してください。"_s});
        p->profileList()->setCurrentIndex(1);
        EXPECT_TRUE(enabled(p, "run"));
        EXPECT_EQ(xfer::state().CurrentProfileNo, 2);
        messages.answer(forms::Answer::Cancel);
        p->toolbarClick(u"remove"_s);
        EXPECT_EQ(count(u"select count(*) from profile"_s), 2);
        p->toolbarClick(u"remove"_s);  // OK this time
        EXPECT_EQ(count(u"select count(*) from profile"_s), 1);
        EXPECT_EQ(count(u"select count(*) from mapping"_s), 1);
        EXPECT_EQ(p->profileList()->count(), 1);
        EXPECT_FALSE(enabled(p, "run"));

        p->profileList()->setCurrentIndex(0);
        EXPECT_EQ(xfer::state().CurrentAppId, xfer::kAppIdWorkbook);
        p->toolbarClick(u"alter"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        Add_Profile* a = as<Add_Profile>(d);
        EXPECT_EQ(a->windowTitle(), u"プロファイルの修正"_s);
        EXPECT_EQ(a->profileNameEdit()->text(), u"一"_s);
        EXPECT_EQ(a->appNameCombo()->currentText(), xfer::kAppIdWorkbook);
        a->profileNameEdit()->setText(u"a'b"_s);
        press(a, "nextButton");
    });
    dialogs.onModal([&](QDialog* d) { press(as<Mapping_csv>(d), "backButton"); });  // back to the profiles
    dialogs.onModal([&](QDialog* d) { as<Sel_Profile>(d)->toolbarClick(u"close"_s); });
    Mio().Data_Merge(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 4);
    db::Recordset rs = c->query(u"select * from profile where profile_no=1"_s);
    EXPECT_EQ(rs.text(u"NAME"_s), u"a'b"_s);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"M"_s);
    EXPECT_FALSE(xfer::windows::selProfileLoaded());
    EXPECT_FALSE(xfer::windows::mappingCsvLoaded());
    EXPECT_TRUE(xfer::state().ChainClosed);
}

TEST_F(Chain, ExportAsksBeforeReplacingAFile) {
    addProfile(7, u"宛名"_s, u"E"_s);
    c->execute(u"insert into mapping values(7,'NAME1,NAME2',1,'1',-1,'0')"_s);
    c->execute(u"insert into mapping values(7,'MAIL1',2,'2',-1,'0')"_s);
    const QString old = write(u"lists/out.csv"_s, "old");
    const QString folder = dir.filePath(u"lists/folder.csv"_s);
    QDir().mkpath(folder);
    dialogs.onModal([&](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        EXPECT_EQ(p->windowTitle(), u"エクスポート"_s);
        p->profileList()->setCurrentIndex(0);
        p->toolbarClick(u"run"_s);
    });
    dialogs.onModal([&](QDialog* d) {
        Mapping_csv* w = as<Mapping_csv>(d);
        grid::FlexGrid* g = w->mappingGrid();
        ASSERT_EQ(g->rows(), 2);
        EXPECT_EQ(g->textMatrix(0, 1), u"姓,名"_s);
        EXPECT_EQ(g->headerText(1), u"出力項目"_s);
        EXPECT_TRUE(g->colHidden(0));
        EXPECT_TRUE(w->findChild<QPushButton*>(u"mapButton"_s)->isHidden());

        dialogs.chooseFile(QString());  // cancelled: the screen stays
        press(w, "runButton");
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(dialogs.fileRequests().size(), 1);
        EXPECT_EQ(dialogs.fileRequests()[0].filter, u"CSV (カンマ区切り)(*.csv)|*.csv|テキスト (*.txt)|*.txt"_s);
        EXPECT_EQ(dialogs.fileRequests()[0].startFolder, dir.filePath(u"lists"_s));

        dialogs.chooseFile(old);
        messages.answer(forms::Answer::Cancel);
        press(w, "runButton");
        EXPECT_EQ(messages.texts(), QStringList{u"指定したファイル'out.csv'が既に存在します、新いファイルを上書きしますか？"_s});
        EXPECT_TRUE(QFileInfo::exists(old));

        messages.clear();
        dialogs.chooseFile(folder);  // cannot be removed
        press(w, "runButton");
        EXPECT_EQ(messages.texts().value(1), u"そのファイルは使用中です。"_s);
        EXPECT_TRUE(w->isVisible());

        // The output rows are put in order before the run.
        selectRows(g, {1});
        press(w, "upButton");
        EXPECT_EQ(g->textMatrix(0, 1), u"メール"_s);
        w->findChild<QCheckBox*>(u"showHeaderCheck"_s)->setChecked(true);
        dialogs.chooseFile(old);
        press(w, "runButton");
        EXPECT_FALSE(QFileInfo::exists(old));
    });
    xfer::state().ExportCondition = {};
    Mio().Data_Export(bookConn, baseConn, 0, 2);
    ASSERT_EQ(runs.jobs().size(), 1u);
    const xfer::RunJob& job = runs.jobs().front();
    EXPECT_EQ(job.mode, xfer::ExportMode);
    EXPECT_EQ(job.exportPath, old);
    EXPECT_TRUE(job.showHeader);
    EXPECT_EQ(job.exportCondition.condNo, 0);
    EXPECT_EQ(job.exportCondition.selectMode, 2);
    ASSERT_EQ(job.mapping.size(), 2u);
    EXPECT_EQ(job.mapping[0].ids, u"MAIL1"_s);
    EXPECT_EQ(job.mapping[1].ids, u"NAME1,NAME2"_s);
    // The stored mapping follows the new order; the chain's windows are gone.
    EXPECT_EQ(c->scalar(u"select field_id from mapping where profile_no=7 and seqno=1"_s).toString(), u"MAIL1"_s);
    EXPECT_FALSE(xfer::windows::selProfileLoaded());
    EXPECT_FALSE(xfer::windows::mappingCsvLoaded());
}

TEST_F(Chain, AbortEndsTheTransfer) {
    addProfile(1, u"一"_s, u"I"_s);
    dialogs.onModal([](QDialog* d) {
        Sel_Profile* p = as<Sel_Profile>(d);
        p->profileList()->setCurrentIndex(0);
        p->toolbarClick(u"run"_s);
    });
    dialogs.onModal([](QDialog* d) { press(as<Mapping_csv>(d), "abortButton"); });
    Mio().Data_Import(bookConn, baseConn);
    EXPECT_EQ(dialogs.modalsShown(), 2);
    EXPECT_TRUE(xfer::state().ChainClosed);
    for (bool loaded : {xfer::windows::selProfileLoaded(), xfer::windows::addProfileLoaded(), xfer::windows::mappingCsvLoaded(),
                        xfer::windows::mergeFileLoaded(), xfer::windows::checkDataLoaded()})
        EXPECT_FALSE(loaded);
}

}  // namespace
