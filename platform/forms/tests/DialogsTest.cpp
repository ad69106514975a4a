/*
 * Tests the file dialog helpers in two ways. With a ScriptedDialogs object alive, file, input and
 * modal dialogs take queued answers and scripts, and the requests are recorded. With none, real Qt
 * dialogs appear and are driven through whenModalShows. The first two tests cover the plain
 * conversion of the program's "description|patterns" filters into Qt's form, and the extension a
 * chosen filter adds to a saved name.
 */
#include "platform/forms/Dialogs.h"

#include "platform/forms/FileFilter.h"
#include "platform/forms/tests/ModalHelpers.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FileFilter, WritesTheProgramsFiltersInQtForm) {
    const struct {
        QString vb;
        QString qt;
    } cases[] = {
        {u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s},
        {u"CSV ﾌｧｲﾙ|*.csv"_s, u"CSV ﾌｧｲﾙ (*.csv)"_s},
        {u"CSV (*.csv)|*.csv|ﾃｷｽﾄ (*.txt)|*.txt"_s, u"CSV (*.csv);;ﾃｷｽﾄ (*.txt)"_s},
        // Several patterns: Qt separates them by spaces.
        {u"ﾃﾞｰﾀ|*.csv;*.txt"_s, u"ﾃﾞｰﾀ (*.csv *.txt)"_s},
        {u"ﾃﾞｰﾀ (*.csv;*.txt)|*.csv;*.txt"_s, u"ﾃﾞｰﾀ (*.csv *.txt)"_s},
        // Parentheses that are not the patterns must not be taken for them.
        {u"CSV (ｶﾝﾏ区切り)|*.csv"_s, u"CSV (ｶﾝﾏ区切り) (*.csv)"_s},
        {u"ﾃｷｽﾄ (*.txt)|*.txt;*.log"_s, u"ﾃｷｽﾄ (*.txt) (*.txt *.log)"_s},
        // "*.*" also matches names without a dot on Windows.
        {u"すべてのﾌｧｲﾙ (*.*)|*.*"_s, u"すべてのﾌｧｲﾙ (*)"_s},
        {u"Lumaro (*.lmdb)|*.lmdb|すべて|*.*"_s, u"Lumaro (*.lmdb);;すべて (*)"_s},
        {u""_s, u""_s},
        // An unpaired description or an empty pattern list offers nothing to choose.
        {u"CSV|*.csv|ﾃｷｽﾄ"_s, u"CSV (*.csv)"_s},
        {u"CSV||ﾃｷｽﾄ|*.txt"_s, u"ﾃｷｽﾄ (*.txt)"_s},
        {u"|*.csv"_s, u"*.csv"_s},
    };
    // The input is streamed after the check so a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(forms::qtFileFilter(c.vb), c.qt) << c.vb.toStdString();
}

// The expectations: the first pattern's extension is added unless the name already ends in one of
// the filter's patterns, compared without case (".LMDB" stays). "v1.2" still gets ".lmdb" because
// ".2" is no filter extension. "*" or an empty filter adds nothing, and an empty path stays empty.
TEST(FileFilter, ASavedNameGetsTheChosenFiltersExtension) {
    const struct {
        QString path;
        QString filter;
        QString saved;
    } cases[] = {
        {u"/data/顧客"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s, u"/data/顧客.lmdb"_s},
        {u"/data/顧客.lmdb"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s, u"/data/顧客.lmdb"_s},
        {u"/data/顧客.LMDB"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s, u"/data/顧客.LMDB"_s},
        {u"/data/v1.2"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s, u"/data/v1.2.lmdb"_s},
        {u"/data/住所.txt"_s, u"ﾃﾞｰﾀ (*.csv *.txt)"_s, u"/data/住所.txt"_s},
        {u"/data/住所"_s, u"ﾃﾞｰﾀ (*.csv *.txt)"_s, u"/data/住所.csv"_s},
        {u"/data/住所"_s, u"*.csv"_s, u"/data/住所.csv"_s},
        {u"/data/住所"_s, u"すべて (*)"_s, u"/data/住所"_s},
        {u"/data/住所"_s, u""_s, u"/data/住所"_s},
        {u""_s, u"Lumaro (*.lmdb)"_s, u""_s},  // cancelled
    };
    for (const auto& c : cases)
        EXPECT_EQ(forms::withFilterExtension(c.path, c.filter), c.saved) << c.path.toStdString() << " " << c.filter.toStdString();
}

// A name matching the request's typed patterns is kept as typed; others still get the filter's extension.
TEST(ScriptedDialogs, TypedPatternsKeepTheirName) {
    forms::ScriptedDialogs dialogs;
    // The fifth field holds the typed patterns "*.xls *.txt". A queued path answers as if the
    // first filter, CSV, were chosen. So "list.xls" and "list.txt" are kept because they match
    // typed patterns, while "list.doc" matches none and becomes "list.doc.csv".
    const forms::FileDialogRequest save{u"保存"_s, u"/data"_s, u"CSV|*.csv|ﾃｷｽﾄ|*.txt"_s, QString(), u"*.xls *.txt"_s};
    const struct {
        QString typed, saved;
    } cases[] = {
        {u"/data/list.xls"_s, u"/data/list.xls"_s},
        {u"/data/LIST.XLS"_s, u"/data/LIST.XLS"_s},
        {u"/data/list.txt"_s, u"/data/list.txt"_s},
        {u"/data/list.doc"_s, u"/data/list.doc.csv"_s},
        {u"/data/list"_s, u"/data/list.csv"_s},
    };
    for (const auto& c : cases) {
        // Queued afresh for each case, since each dialog takes one queued path.
        dialogs.chooseFile(c.typed);
        EXPECT_EQ(forms::getSaveFileName(nullptr, save), c.saved) << c.typed.toStdString();
    }
}

TEST(ScriptedDialogs, FileDialogsTakeTheQueuedPathsAndRecordTheRequests) {
    forms::ScriptedDialogs dialogs;
    dialogs.chooseFile(u"/data/顧客.lmdb"_s);
    // An empty queued path answers as a cancelled dialog.
    dialogs.chooseFile(u""_s);
    dialogs.chooseFile(u"/data/out"_s);
    const forms::FileDialogRequest open{u"開く"_s, u"/data"_s, u"Lumaro (*.lmdb)|*.lmdb"_s, u"顧客.lmdb"_s};
    const forms::FileDialogRequest save{u"保存"_s, u"/home"_s, u"CSV|*.csv"_s, u"住所.csv"_s};

    // Queued paths are taken in order whatever kind of dialog asks: open, then save, then folder.
    EXPECT_EQ(forms::getOpenFileName(nullptr, open), u"/data/顧客.lmdb"_s);
    EXPECT_EQ(forms::getSaveFileName(nullptr, save), QString());
    EXPECT_EQ(forms::getExistingDirectory(nullptr, u"出力先"_s, u"/tmp"_s), u"/data/out"_s);
    // Nothing queued: cancelled, and still recorded.
    EXPECT_EQ(forms::getOpenFileName(nullptr, open), QString());

    const QList<forms::FileDialogRequest>& asked = dialogs.fileRequests();
    // Four requests: every call is recorded, the cancelled ones and the one with nothing queued
    // included.
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0].title, open.title);
    EXPECT_EQ(asked[0].startFolder, open.startFolder);
    EXPECT_EQ(asked[0].filter, open.filter);
    EXPECT_EQ(asked[0].fileName, open.fileName);
    EXPECT_EQ(asked[1].title, save.title);
    EXPECT_EQ(asked[1].fileName, save.fileName);
    // A folder request is recorded with its caption as title and its start folder, like the file
    // requests.
    EXPECT_EQ(asked[2].title, u"出力先"_s);
    EXPECT_EQ(asked[2].startFolder, u"/tmp"_s);
    EXPECT_EQ(asked[3].title, open.title);
}

TEST(ScriptedDialogs, InputBoxesTakeTheQueuedAnswers) {
    forms::ScriptedDialogs dialogs;
    dialogs.enterText(u"山田"_s);
    // A queued cancel makes getText return false and leaves the text as it was. An empty entered
    // text returns true and clears it, so the two stay distinct.
    dialogs.cancelText();
    dialogs.enterText(u""_s);
    QString text = u"前"_s;
    EXPECT_TRUE(forms::getText(nullptr, u"名前"_s, u"氏名を入力"_s, &text));
    EXPECT_EQ(text, u"山田"_s);
    EXPECT_FALSE(forms::getText(nullptr, u"名前"_s, u"氏名を入力"_s, &text));
    EXPECT_EQ(text, u"山田"_s);
    EXPECT_TRUE(forms::getText(nullptr, u"名前"_s, u"氏名を入力"_s, &text));
    EXPECT_EQ(text, QString());
    text = u"残る"_s;
    EXPECT_FALSE(forms::getText(nullptr, u"名前"_s, u"氏名を入力"_s, &text));  // nothing queued
    EXPECT_EQ(text, u"残る"_s);
}

// A small entry window: a line edit and an OK button that accepts.
struct EntryDialog {
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    QPushButton* ok = new QPushButton(u"OK"_s, &dialog);
    EntryDialog() {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    }
};

TEST(ScriptedDialogs, ModalWindowIsDrivenByTheScript) {
    forms::ScriptedDialogs dialogs;
    EntryDialog entry;
    bool shownToScript = false;
    dialogs.onModal([&](QDialog* d) {
        // Taken inside the script, so this shows the dialog is on screen while its script runs,
        // not only before or after it.
        shownToScript = d == &entry.dialog && d->isVisible();
        d->findChild<QLineEdit*>()->setText(u"東京都"_s);
        d->findChild<QPushButton*>()->click();
    });
    // execModal returns the result the script's click closed the dialog with, and the dialog ends
    // hidden.
    EXPECT_EQ(forms::execModal(&entry.dialog), QDialog::Accepted);
    EXPECT_TRUE(shownToScript);
    EXPECT_EQ(entry.edit->text(), u"東京都"_s);
    EXPECT_FALSE(entry.dialog.isVisible());
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

TEST(ScriptedDialogs, ModalResultIsWhatTheScriptClosedItWith) {
    forms::ScriptedDialogs dialogs;
    EntryDialog entry;
    // Each execModal takes the next queued script in order. The custom code given to done() comes
    // back as is.
    dialogs.onModal([](QDialog* d) { d->reject(); });
    dialogs.onModal([](QDialog* d) { d->done(7); });
    EXPECT_EQ(forms::execModal(&entry.dialog), QDialog::Rejected);
    EXPECT_EQ(forms::execModal(&entry.dialog), 7);
}

TEST(ScriptedDialogs, ModalLeftOpenIsRejectedAndHidden) {
    forms::ScriptedDialogs dialogs;
    EntryDialog entry;
    bool rejected = false;
    QObject::connect(&entry.dialog, &QDialog::rejected, [&] { rejected = true; });
    // This script leaves the dialog open. execModal then rejects it, which emits rejected, and
    // hides it.
    dialogs.onModal([](QDialog* d) { d->findChild<QLineEdit*>()->setText(u"途中"_s); });
    EXPECT_EQ(forms::execModal(&entry.dialog), QDialog::Rejected);
    EXPECT_FALSE(entry.dialog.isVisible());
    EXPECT_TRUE(rejected);
}

TEST(ScriptedDialogs, ModalWithoutScriptIsRejectedWithoutShowing) {
    forms::ScriptedDialogs dialogs;
    EntryDialog entry;
    // A stale Accepted result is set first to show it is overwritten with Rejected. A modal with
    // no script still counts as shown.
    entry.dialog.setResult(QDialog::Accepted);
    EXPECT_EQ(forms::execModal(&entry.dialog), QDialog::Rejected);
    EXPECT_EQ(entry.dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(entry.dialog.isVisible());
    EXPECT_EQ(dialogs.modalsShown(), 1);
}

TEST(ScriptedDialogs, ScriptMayDeleteTheWindow) {
    forms::ScriptedDialogs dialogs;
    auto* entry = new EntryDialog;
    // The script deletes the dialog itself; execModal is expected to return Rejected for a window
    // that is gone.
    dialogs.onModal([entry](QDialog*) { delete entry; });
    EXPECT_EQ(forms::execModal(&entry->dialog), QDialog::Rejected);
}

TEST(ScriptedDialogs, NestedModalsTakeTheirScriptsInOrder) {
    forms::ScriptedDialogs dialogs;
    EntryDialog outer;
    EntryDialog inner;
    // The outer dialog takes the first script. Inside it the inner execModal takes the second, so
    // scripts go to modals in the order they start, nested ones included, and both count.
    dialogs.onModal([&](QDialog*) {
        EXPECT_EQ(forms::execModal(&inner.dialog), QDialog::Accepted);
        outer.ok->click();
    });
    dialogs.onModal([](QDialog* d) { d->accept(); });
    EXPECT_EQ(forms::execModal(&outer.dialog), QDialog::Accepted);
    EXPECT_EQ(dialogs.modalsShown(), 2);
}

// No ScriptedDialogs here, so execModal runs the dialog's real modal loop. The callback passed to
// whenModalShows fills in and closes it while that loop waits.
TEST(Dialogs, ExecModalRunsTheWindowsOwnLoop) {
    EntryDialog entry;
    whenModalShows<QDialog>([](QDialog* d) {
        d->findChild<QLineEdit*>()->setText(u"入力"_s);
        d->findChild<QPushButton*>()->click();
    });
    EXPECT_EQ(forms::execModal(&entry.dialog), QDialog::Accepted);
    EXPECT_EQ(entry.edit->text(), u"入力"_s);
}

TEST(Dialogs, InputBoxShowsTitleLabelAndStartText) {
    const struct {
        bool accept;
        bool expected;
        QString after;
    } cases[] = {{true, true, u"鈴木"_s}, {false, false, u"佐藤"_s}};
    for (const auto& c : cases) {
        QString title, label, startText;
        // accept is copied into the callback, which runs later, inside getText.
        whenModalShows<QInputDialog>([&, accept = c.accept](QInputDialog* d) {
            title = d->windowTitle();
            label = d->labelText();
            startText = d->textValue();
            d->setTextValue(u"鈴木"_s);
            accept ? d->accept() : d->reject();
        });
        QString text = u"佐藤"_s;
        EXPECT_EQ(forms::getText(nullptr, u"氏名"_s, u"氏名を入力してください"_s, &text), c.expected);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(title, u"氏名"_s);
        EXPECT_EQ(label, u"氏名を入力してください"_s);
        EXPECT_EQ(startText, u"佐藤"_s);
    }
}

TEST(Dialogs, OpenFileDialogStartsAtTheProposedFileWithTheFilters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(u"顧客.lmdb"_s);
    // The proposed file must exist so the dialog selects it and accepting without input returns
    // its full path.
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QString title;
    QStringList filters;
    QString folder;
    whenModalShows<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        filters = d->nameFilters();
        folder = d->directory().absolutePath();
        // The cast reaches QFileDialog's accept through QDialog's public one, as that override is
        // not public on QFileDialog.
        static_cast<QDialog*>(d)->accept();  // with the proposed file selected
    });
    const forms::FileDialogRequest request{u"ﾃﾞｰﾀﾍﾞｰｽを開く"_s, dir.path(), u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb|すべて|*.*"_s,
                                           u"顧客.lmdb"_s};
    EXPECT_EQ(forms::getOpenFileName(nullptr, request), book);
    EXPECT_EQ(title, request.title);
    // The filters come out as qtFileFilter writes them: "*.*" becomes "*".
    EXPECT_EQ(filters, (QStringList{u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s, u"すべて (*)"_s}));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());

    whenModalShows<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(forms::getOpenFileName(nullptr, request), QString());
}

TEST(Dialogs, ASaveDialogAddsTheChosenFiltersExtension) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const forms::FileDialogRequest request{u"データベース作成"_s, dir.path(), u"CSV|*.csv|Lumaro ﾃﾞｰﾀﾍﾞｰｽ|*.lmdb"_s, {}};
    // Done once per filter, since the chosen filter, not the first one, gives the extension.
    for (const QString& filter : {u"CSV (*.csv)"_s, u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)"_s}) {
        whenModalShows<QFileDialog>([&](QFileDialog* d) {
            d->selectNameFilter(filter);
            // Typed without an extension (selectFile leaves a name box that has the focus alone).
            d->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"新規"_s);
            static_cast<QDialog*>(d)->accept();
        });
        const QString saved = forms::getSaveFileName(nullptr, request);
        // "CSV (*.csv)".section('.', 1) gives "csv)"; chopping the parenthesis leaves "csv", so
        // "新規.csv" is expected. The database filter gives "新規.lmdb".
        EXPECT_EQ(QFileInfo(saved).fileName(), u"新規."_s + filter.section(u'.', 1).chopped(1));
    }

    // A script answers as a user who keeps the first filter.
    forms::ScriptedDialogs dialogs;
    dialogs.chooseFile(dir.filePath(u"新規"_s));
    // The queued name has no extension, so the first filter's ".csv" is added.
    EXPECT_EQ(forms::getSaveFileName(nullptr, request), dir.filePath(u"新規.csv"_s));
}

}  // namespace
