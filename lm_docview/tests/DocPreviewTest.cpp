#include "addressbook/NamedFile.h"
#include "addressbook/testing/BookFixture.h"
#include "lm_docview/lm_docview.h"
#include "lm_docview/lm_docviewFrom.h"
#include "substitution/testing/ReplaceRows.h"
#include "platform/db/Connection.h"
#include "platform/document/testing/FakeOffice.h"
#include "platform/document/testing/RemotePicture.h"
#include "platform/files/testing/FifoWatchdog.h"
#include "platform/files/testing/UnfitFiles.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/EnterProbe.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/forms/testing/PrivateDisplay.h"
#include "platform/forms/testing/ScreenFrames.h"
#include "platform/grid/FlexGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using office::testing::FakeDocument;

namespace {

// A book with the sample fields and three addresses (one above 32767), a content with a letter, a program
// folder of its own, boxes scripted.
class PreviewBook : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMARO_HOME", dir.filePath(u"home"_s).toLocal8Bit());
        QDir().mkpath(dir.filePath(u"home"_s));
        book = testing_books::makeBook(dir, u"p.lmdb"_s);
        c = db::Connection(book);
        for (const auto& [no, name] : {std::pair{1, u"山田"_s}, std::pair{2, QString()}, std::pair{40000, u"佐藤"_s}})
            c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1) VALUES (?, ?)"_s, {no, name.isNull() ? QVariant() : name});
        letter = dir.filePath(u"letter.doc"_s);
        write(letter, "{{姓}} 様");
        content(7, letter);
    }
    static QString selection() { return u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s; }
    void TearDown() override {
        c.close();
        qunsetenv("LUMARO_HOME");
    }
    void content(int no, const QVariant& doc) {
        c.execute(u"INSERT INTO CONTENT (CONTENT_NO, DOC_FILENAME, ATTACH_NO, CREATE_DATE) VALUES (?, ?, 0, '2026/01/02')"_s,
                  {no, doc});
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    QString book, letter;
    db::Connection c;
    forms::ScriptedMessages messages;
};

// The same with the preview window scripted.
class ScriptedPreview : public PreviewBook {
protected:
    // Opens the preview on content no and runs script on the window before it closes by its button.
    void preview(int no, const std::function<void(lm_docviewFrom&)>& script) {
        dialogs.onModal([&](QDialog* d) {
            auto& w = *static_cast<lm_docviewFrom*>(d);
            script(w);
            if (w.isVisible()) w.closeButton->click();
        });
        lm_docview::Preview().lm_mailview(book, selection(), QString::number(no), u"sig"_s);
    }

    forms::ScriptedDialogs dialogs;
};

// The same with the word processor in memory.
class DocPreviewTest : public ScriptedPreview {
protected:
    // The documents open in the word processor, as "body" each.
    QStringList openDocuments() {
        QStringList out;
        if (auto app = office_.provider().app; app && app->isRunning())
            for (const auto& d : app->all())
                if (d->isOpen()) out << d->stories()[0];
        return out;
    }
    office::testing::FakeOfficeScope office_;
};

TEST_F(DocPreviewTest, EachSelectionLeavesOneMergedCopyOpen) {
    preview(7, [&](lm_docviewFrom& w) {
        EXPECT_EQ(w.windowTitle(), u"文書プレビュー"_s);
        EXPECT_EQ(w.addressGrid->rows(), 3);
        w.addressGrid->selectRow(0);
        EXPECT_EQ(openDocuments(), QStringList{u"山田 様"_s});
        const QString work = lm_docviewFrom::workFilePath();
        const QFileDevice::Permissions mode = QFile::permissions(work);
        EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
        // The merge opened its own copy of the work file, never the work file itself.
        const QString opened = office_.provider().app->all().back()->file();
        EXPECT_TRUE(opened.startsWith(forms::programFolder() + u"/work/word/"_s)) << opened.toStdString();
        EXPECT_EQ(QFileInfo(opened).fileName(), QFileInfo(work).fileName());
        w.addressGrid->selectRow(2);  // 40000
        EXPECT_EQ(openDocuments(), QStringList{u"佐藤 様"_s});
        EXPECT_TRUE(w.addressGrid->isEnabled());
        // The letter shows beside the address list, never over it.
        const QRect area = office_.provider().windowArea;
        EXPECT_FALSE(area.isEmpty());
        EXPECT_FALSE(area.intersects(w.frameGeometry()));
        EXPECT_TRUE(w.screen()->availableGeometry().contains(area));
    });
    EXPECT_TRUE(office_.provider().windowArea.isEmpty());  // the word processor's own way again
    EXPECT_TRUE(openDocuments().isEmpty());  // 閉じる closed the copy and the word processor
    EXPECT_FALSE(office_.provider().app->isRunning());
    QFile f(letter);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{{姓}} 様"));
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(DocPreviewTest, ItOpensShowingTheFirstRowsLetter) {
    preview(7, [&](lm_docviewFrom& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !openDocuments().isEmpty(); }, 2000));
        EXPECT_EQ(openDocuments(), QStringList{u"山田 様"_s});
        EXPECT_EQ(w.addressGrid->selectedRows(), QList<int>{0});  // the row whose letter shows is the chosen one
        w.addressGrid->selectRow(2);
        EXPECT_EQ(openDocuments(), QStringList{u"佐藤 様"_s});
    });
    EXPECT_TRUE(messages.texts().isEmpty());
}

// The preview has no OK: Enter in its list of addresses presses nothing, 閉じる neither.
TEST_F(DocPreviewTest, EnterOnOpeningPressesNothing) {
    preview(7, [&](lm_docviewFrom& w) {
        formstesting::expectEnter(formstesting::enterSeen(&w), {u"lm_docviewFrom"_s, {}, {}});
        EXPECT_TRUE(w.isVisible());
    });
}

TEST_F(DocPreviewTest, CloseBeforeAnySelectionClosesNothing) {
    auto users = office::start()->open(letter);  // the user's own document in the word processor
    preview(7, [](lm_docviewFrom&) {});
    EXPECT_TRUE(users->isOpen());
    EXPECT_TRUE(office_.provider().app->isRunning());
}

// A copy the user closed in the word processor itself is removed with the window.
TEST_F(DocPreviewTest, ALetterTheUserClosedLeavesNoCopy) {
    preview(7, [&](lm_docviewFrom& w) {
        w.addressGrid->selectRow(0);
        office_.provider().app->all().back()->close(office::Close::Discard);
    });
    EXPECT_TRUE(openDocuments().isEmpty());
    EXPECT_TRUE(QDir(forms::programFolder() + u"/work/word"_s).isEmpty());
}

// Nothing stale: a selection that cannot copy the document shows no earlier address's letter.
// A document that is no regular file (a FIFO, a device, a link to a FIFO) or beyond what a letter weighs fails
// the copy at once, unread, naming it and why: a watchdog feeds a FIFO waited on, so a regression fails
// instead of hanging the test.
TEST_F(DocPreviewTest, NoDocumentOrAFailedCopyIsToldAndNothingStaleShows) {
    const files::testing::UnfitFiles unfit(dir.path(), namedfile::kDocumentBytes + 1);
    ASSERT_TRUE(unfit.made());
    content(8, QVariant());
    const QString gone = dir.filePath(u"gone.doc"_s);
    content(9, gone);
    struct Case {
        int content;
        QString message;
    };
    const QString cannot = u"文書をコピーできません。\n"_s;
    QList<Case> cases{Case{8, u"この内容には文書がありません。"_s}, Case{9, cannot + gone + u"\nファイルがありません"_s}};
    for (const QString& path : unfit.notRegular()) {
        const int no = 10 + int(cases.size());
        content(no, path);
        cases.append(Case{no, cannot + path + u"\n通常のファイルではありません"_s});
    }
    content(20, unfit.large);
    cases.append(Case{20, cannot + unfit.large + u"\n50,000,000 バイトを超えています"_s});
    const files::testing::FifoWatchdog watchdog({unfit.fifo});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.content);
        preview(7, [](lm_docviewFrom& w) {
            w.addressGrid->selectRow(0);
            w.reject();
        });
        ASSERT_TRUE(QFile::exists(lm_docviewFrom::workFilePath()));
        messages.clear();
        preview(k.content, [&](lm_docviewFrom& w) {
            w.addressGrid->selectRow(2);
            EXPECT_EQ(messages.texts(), QStringList{k.message});
            EXPECT_FALSE(QFile::exists(lm_docviewFrom::workFilePath()));
            EXPECT_TRUE(openDocuments().isEmpty());
        });
    }
    EXPECT_FALSE(watchdog.fired()) << "the preview waited on the FIFO";
}

TEST_F(DocPreviewTest, AFailedMergeIsTold) {
    ReplaceRows rows(c);
    rows.addRow(1, 0, u"C"_s, u"写真"_s, 10);
    rows.addResult(10, 1, u"I"_s);
    c.execute(u"UPDATE REPLACE_M SET R_IMAGE_FILENAME = ? WHERE REPLACE_M_NO = 10"_s, {dir.filePath(u"gone.png"_s)});
    write(letter, "{{姓}} {{写真}}");
    preview(7, [&](lm_docviewFrom& w) {
        w.addressGrid->selectRow(0);
        EXPECT_EQ(openDocuments(), QStringList{u"山田 "_s});
        EXPECT_EQ(messages.texts(), QStringList{u"差し込みを完了できませんでした。表示中の文書は完全ではありません。"_s});
    });
}

TEST_F(DocPreviewTest, WithoutTheWordProcessorTheWindowStillCloses) {
    office_.provider().installed = false;
    preview(7, [&](lm_docviewFrom& w) {
        w.addressGrid->selectRow(0);
        EXPECT_EQ(messages.texts().size(), 1);  // the merge tells why the document did not open
    });
}

// The preview on the installed word processor: a letter from outside whose picture is linked to a web
// address shows merged, and nothing is fetched.
class DocPreviewLoTest : public ScriptedPreview {};

TEST_F(DocPreviewLoTest, ARemotePictureIsNeverFetched) {
    try {
        office::start();
    } catch (const office::Error& e) {
        GTEST_SKIP() << "no word processor: " << e.description().toStdString();
    }
    office::testing::PictureServer web;
    const QString remote = dir.filePath(u"remote.docx"_s);
    office::testing::writeDocxLinkingPicture(remote, u"{{姓}} 様"_s, web.url(u"x.png"_s));
    content(8, remote);
    preview(8, [&](lm_docviewFrom& w) {
        w.addressGrid->selectRow(0);
        const auto shown = office::running()->documents();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->texts(office::Stories::Body).value(0).trimmed(), u"山田 様"_s);
        QThread::msleep(500);  // a fetch on a thread of soffice's own would have come by now
    });
    EXPECT_EQ(web.requests(), QStringList{});
    EXPECT_TRUE(messages.texts().isEmpty());
    office::provider().shutdown();
}

// Every way the window closes, through real modal loops on the installed word processor: the merged letter
// is closed, the word processor quits and the copy is gone.
class DocPreviewCloseTest : public PreviewBook {
protected:
    void SetUp() override {
        PreviewBook::SetUp();
        try {
            office::start()->quit(office::Close::Discard);
        } catch (const office::Error& e) {
            GTEST_SKIP() << "no word processor: " << e.description().toStdString();
        }
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        QApplication::setQuitOnLastWindowClosed(true);
        office::provider().shutdown();
        PreviewBook::TearDown();
    }
    // The merged letters open in the word processor, by their text.
    static QStringList openLetters() {
        QStringList out;
        try {
            const auto app = office::running();
            if (!app->isRunning()) return out;
            for (const auto& d : app->documents())
                if (d->isOpen() && d->fullName().startsWith(forms::programFolder() + u"/work/word/"_s))
                    out << d->texts(office::Stories::Body).join(u'\n').trimmed();
        } catch (const office::Error&) {
        }
        return out;
    }
    static bool wordRuns() {
        try {
            return office::running()->isRunning();
        } catch (const office::Error&) {
            return false;
        }
    }
    static QStringList copies() {
        return QDir(forms::programFolder() + u"/work/word"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(DocPreviewCloseTest, EveryWayOfClosingClosesTheLetterAndRemovesItsCopy) {
    struct Way {
        const char* name;
        std::function<void(lm_docviewFrom&, QWidget*& owner)> close;
    };
    const Way ways[] = {
        {"閉じる", [](lm_docviewFrom& w, QWidget*&) { w.closeButton->click(); }},
        {"Escape", [](lm_docviewFrom& w, QWidget*&) { QTest::keyClick(&w, Qt::Key_Escape); }},
        // What the window manager's close button does.
        {"title bar", [](lm_docviewFrom& w, QWidget*&) { w.windowHandle()->close(); }},
        {"owner gone",
         [](lm_docviewFrom&, QWidget*& owner) {
             delete owner;
             owner = nullptr;
         }},
        {"program end", [](lm_docviewFrom&, QWidget*&) { QCoreApplication::exit(0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QWidget* owner = new QWidget;
        owner->show();
        QStringList shown;
        QTimer user;
        user.setInterval(50);
        // Once the first row's letter shows (the merge over), the user closes the window.
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* w = qobject_cast<lm_docviewFrom*>(QApplication::activeModalWidget());
            if (!w || !w->addressGrid->isEnabled() || QApplication::overrideCursor()) return;
            shown = openLetters();
            if (shown.isEmpty()) return;
            user.stop();
            way.close(*w, owner);
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<lm_docviewFrom*>(QApplication::activeModalWidget())) w->closeButton->click();
        });
        QTimer::singleShot(0, [&] {
            user.start();
            giveUp.start(60000);
            lm_docview::Preview().lm_mailview(book, selection(), u"7"_s, u"sig"_s, owner);
            QCoreApplication::exit(0);
        });
        QApplication::exec();  // the program's loop, which "program end" leaves
        delete owner;
        EXPECT_EQ(shown, QStringList{u"山田 様"_s});
        EXPECT_EQ(openLetters(), QStringList{});
        EXPECT_FALSE(wordRuns());
        EXPECT_EQ(copies(), QStringList{});
        EXPECT_EQ(messages.texts(), QStringList{});
    }
}

// Under a window manager (openbox on a display of the test's own): the preview's frame on the work area, and
// the letter's window, frame and all, on the work area beside it, over none of it (its 閉じる included).
TEST_F(DocPreviewLoTest, UnderAWindowManagerTheLetterStandsBesideThePreview) {
    if (const QString why = formstesting::PrivateDisplay::windowManagerMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    try {
        office::start();
    } catch (const office::Error& e) {
        GTEST_SKIP() << "no word processor: " << e.description().toStdString();
    }
    const auto run = formstesting::PrivateDisplay::runTests(u"DocPreviewLoTest.DISABLED_TheLetterBesideThePreview"_s, true);
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(DocPreviewLoTest, DISABLED_TheLetterBesideThePreview) {
    office::start();
    preview(7, [&](lm_docviewFrom& w) {
        const QRect area = w.screen()->availableGeometry();
        EXPECT_TRUE(formstesting::waitUntilManaged(w.winId()));
        const QRect preview = formstesting::frameOnScreen(w.winId());
        EXPECT_TRUE(area.contains(preview)) << preview.x() << ',' << preview.y();
        const QRect writer = formstesting::settledFrameOf(u"LibreOffice Writer"_s);
        EXPECT_TRUE(area.contains(writer)) << writer.x() << ',' << writer.y() << ' ' << writer.width() << 'x' << writer.height();
        EXPECT_FALSE(writer.intersects(preview));
        const QRect closeButton(w.closeButton->mapToGlobal(QPoint(0, 0)), w.closeButton->size());
        EXPECT_TRUE(preview.contains(closeButton));
    });
    office::provider().shutdown();
}

}  // namespace
