#include "addressbook/basSqlSendbox.h"
#include "addressbook/basSqlSendlog.h"
#include "lumaro/frmEntrySupport.h"
#include "lumaro/frmPassword.h"
#include "lumaro/tests/MainWindowFixture.h"
#include "platform/forms/testing/EnterProbe.h"

#include <QApplication>
#include <QPushButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Every window the main program opens from its menus, as a user meets it: shown, with the focus where it
// lands, and a real Return pressed there.
class EnterKeyTableTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->OpenDatabase(makeBook(u"keys.lmdb"_s));
        ASSERT_TRUE(bookOpen());
        db::Connection& c = *program::AddrConn;
        c.execute(u"INSERT INTO C_FOLDER VALUES (1, 0, 'C', 'お知らせ', 12)"_s);
        const QDateTime when(QDate(2026, 12, 14), QTime(9, 30));
        const int job = basSqlSendbox::InsertSendbox(c, u"M"_s, u"冬の案内"_s, when, 2, 1, 12, u"0"_s, 1);
        basSqlSendlog::InsertSendlog(c, job, 1, when, u"山田 太郎 "_s, u"taro@example.jp"_s, u"1"_s, u"0"_s,
                                     u"12021"_s, 0);
    }

    using Probe = std::function<void(QDialog*)>;
    using Opener = std::function<void(forms::ScriptedDialogs&, const Probe&)>;

    // Opens a window and sees it: a modal one through the next modal script, another as the visible
    // window that was not there before (closed again afterwards).
    formstesting::EnterSeen seeWindow(const Opener& open) {
        formstesting::EnterSeen seen;
        forms::ScriptedDialogs rowDialogs;
        const QWidgetList before = QApplication::topLevelWidgets();
        open(rowDialogs, [&seen](QDialog* d) { seen = formstesting::enterSeen(d); });
        QCoreApplication::processEvents();
        if (!seen.window.isEmpty()) return seen;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w)) {
                seen = formstesting::enterSeen(w);
                w->close();
                QCoreApplication::processEvents();
                break;
            }
        return seen;
    }
    // A menu command of the main window.
    Opener command(const QString& name) {
        return [this, name](forms::ScriptedDialogs& d, const Probe& probe) {
            d.onModal(probe);
            window->menuItem(name)->trigger();
        };
    }
    // The book wizard, for a new book.
    Opener wizard() {
        return [this](forms::ScriptedDialogs& d, const Probe& probe) {
            d.chooseFile(home.filePath(u"new.lmdb"_s));
            d.onModal(probe);
            window->menuItem(u"mnuToolMakeDatabase"_s)->trigger();
        };
    }
    // A window the main window opens on its way (a book's password, a memo from the entry grid).
    template <typename Window>
    Opener opened(const std::function<void(Window&)>& show) {
        return [this, show](forms::ScriptedDialogs& d, const Probe& probe) {
            d.onModal(probe);
            Window w(window.get());
            show(w);
        };
    }
    // A window that a button of the command's window opens.
    Opener through(const QString& name, const QString& button) {
        return [this, name, button](forms::ScriptedDialogs& d, const Probe& probe) {
            d.onModal([button](QDialog* outer) {
                auto* b = outer->findChild<QPushButton*>(button);
                ASSERT_NE(b, nullptr) << button.toStdString();
                b->click();
            });
            d.onModal(probe);
            window->menuItem(name)->trigger();
        };
    }
};

// Which button Enter presses on opening each window, held against the rule: a window with an OK has it
// as its default; one without has none, unless the button is the window's purpose as its design names it
// (プリント's and the fax window's 実行); a button that sends, prints, deletes or starts a run is never
// a default otherwise. A focused button takes Enter itself, so no window opens with the focus on one.
TEST_F(EnterKeyTableTest, EnterPressesOnlyTheOkOrTheNamedDefaultInEveryWindowOfTheProgram) {
    const struct {
        const char* name;
        Opener open;
        formstesting::EnterRow expected;
    } rows[] = {
        {"send box", command(u"mnuSendBox"_s), {u"frmSendbox"_s, {}, {}}},
        {"send log", through(u"mnuSendBox"_s, u"logButton"_s), {u"frmSendlog"_s, {}, {}}},
        {"mail send", command(u"mnuSendMail"_s), {u"frmSendMail"_s, {}, {}}},
        // 実行 is the default but disabled until a content is chosen.
        {"fax send", command(u"mnuSendFax"_s), {u"frmSendFax"_s, u"okButton"_s, {}}},
        {"print", command(u"mnuSendDoc"_s), {u"frmSendDoc"_s, u"okButton"_s, {}}},
        {"settings", command(u"mnuEnvSetenv"_s), {u"frmSetenv"_s, u"okButton"_s, u"okButton"_s}},
        {"shown fields", command(u"mnuEnvDispField"_s), {u"frmDispField"_s, u"okButton"_s, u"okButton"_s}},
        {"book password", command(u"mnuEnvPassword"_s), {u"frmSetPassword"_s, u"okButton"_s, u"okButton"_s}},
        {"fax line", command(u"mnuEnvFax"_s), {u"FaxLineSettings"_s, u"okButton"_s, u"okButton"_s}},
        {"about", command(u"mnuHelpAbout"_s), {u"frmAbout2"_s, u"okButton"_s, u"okButton"_s}},
        {"address print range", command(u"mnuFilePrintAddress"_s), {u"frmSelectPrintData"_s, u"okButton"_s, u"okButton"_s}},
        {"book print", command(u"mnuFilePrintRecord"_s), {u"frmPrintAddress"_s, {}, {}}},
        {"export range", command(u"mnuFileExport"_s), {u"frmSelectExportData"_s, u"okButton"_s, u"okButton"_s}},
        {"new address", command(u"mnuEditAddRecord"_s), {u"frmEntryRecord"_s, u"okButton"_s, u"okButton"_s}},
        // Enter in the memo is a line break.
        {"memo", opened<frmEntrySupport>([](frmEntrySupport& w) {
             QString memo = u"一行目"_s;
             w.OpenMemo(&memo);
         }),
         {u"frmEntrySupport"_s, u"okButton"_s, {}}},
        {"book's password", opened<frmPassword>([](frmPassword& w) {
             w.p_password = u"pw"_s;
             forms::execModal(&w);
         }),
         {u"frmPassword"_s, u"okButton"_s, u"okButton"_s}},
        {"search", command(u"mnuEditSearch"_s), {u"frmSearch"_s, u"findNextButton"_s, u"findNextButton"_s}},
        {"condition set", command(u"mnuEditAddSelectCond"_s), {u"cond"_s, u"okButton"_s, u"okButton"_s}},
        {"folder", command(u"mnuEditMakeFolder"_s), {u"folder"_s, u"okButton"_s, u"okButton"_s}},
        {"content library", command(u"mnuContentBookbox"_s), {u"content"_s, {}, {}}},
        {"substitutions", command(u"mnuContentMakeReplace"_s), {u"replaceForm"_s, {}, {}}},
        {"mail accounts", command(u"mnuEnvMailAccount"_s), {u"AccountBrowse"_s, {}, {}}},
        {"projects", command(u"mnuToolProject"_s), {u"Prj_Nav"_s, {}, {}}},
        {"import profiles", command(u"mnuFileImport"_s), {u"Sel_Profile"_s, {}, {}}},
        {"merge profiles", command(u"mnuToolDbMerge"_s), {u"Sel_Profile"_s, {}, {}}},
        // Last: the wizard closes the book first.
        {"book wizard", wizard(), {u"lm_dbbuildForm"_s, {}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        formstesting::expectEnter(seeWindow(row.open), row.expected);
    }
}

}  // namespace
