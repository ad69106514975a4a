// Opening and closing books, the caption, and which commands each state enables.
#include "lumaro/frmMain.h"

#include "addressbook/BookDatabase.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSetenv.h"
#include "lm_dispatch/PendingResults.h"
#include "lumaro/BookOpening.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmPassword.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ProgramFolder.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include "platform/grid/FlexGrid.h"

using namespace Qt::StringLiterals;

namespace {

// Menu items and toolbar buttons that only make sense with a book open.
const char16_t* const kBookMenuItems[] = {
    u"mnuFileCloseDatabase", u"mnuFileImport",        u"mnuFileExport",         u"mnuFilePrintAddress",
    u"mnuFilePrintRecord",   u"mnuEditMakeFolder",    u"mnuEditUpdateFolder",   u"mnuEditDeleteFolder",
    u"mnuEditAddSelectCond", u"mnuEditUpdateSelectCond", u"mnuEditSearch",      u"mnuEditSetMark",
    u"mnuEditDeleteMark",    u"mnuEditAllSetMark",    u"mnuEditAllDeleteMark",  u"mnuEditAddRecord",
    u"mnuEditDeleteRecord",  u"mnuContentBookbox",    u"mnuContentMakeReplace", u"mnuSendMail",
    u"mnuSendFax",           u"mnuSendDoc",           u"mnuSendBox",            u"mnuToolProject",
    u"mnuToolDbMerge",       u"mnuEnvDispField",      u"mnuEnvPassword",
};
const char16_t* const kBookButtons[] = {u"AddFolder", u"UpdateFolder", u"DeleteFolder", u"AddSelect", u"UpdateSelect",
                                        u"Search",    u"AddRecord",    u"DeleteRecord", u"Content",   u"Replace",
                                        u"SendMail",  u"SendFax",      u"PrintDoc"};

}  // namespace

void frmMain::setCommandEnabled(const QString& menuName, const QString& buttonKey, bool on) {
    if (QAction* a = menuItem(menuName)) a->setEnabled(on);
    if (QAction* b = toolButton(buttonKey)) b->setEnabled(on);
}

void frmMain::SetMenuEnabled(bool flag) {
    for (const char16_t* name : kBookMenuItems) menuItem(QString::fromUtf16(name))->setEnabled(flag);
    for (const char16_t* key : kBookButtons) toolButton(QString::fromUtf16(key))->setEnabled(flag);
    // Record update is enabled by the grid when a row is chosen, never by opening a book.
    if (!flag) setCommandEnabled(u"mnuEditUpdateRecord"_s, u"UpdateRecord"_s, false);
}

namespace {

// The folder and condition commands by the kind of node chosen: '1' on, '0' off, '-' unchanged;
// the three columns are the root, a folder and a condition set.
struct NodeCommand {
    const char16_t* menuItem;
    const char16_t* button;
    const char16_t* states;
};
const NodeCommand kNodeCommands[] = {
    {u"mnuEditMakeFolder", u"AddFolder", u"110"},        {u"mnuEditUpdateFolder", u"UpdateFolder", u"010"},
    {u"mnuEditDeleteFolder", u"DeleteFolder", u"010"},   {u"mnuEditAddSelectCond", u"AddSelect", u"111"},
    {u"mnuEditUpdateSelectCond", u"UpdateSelect", u"001"}, {u"mnuEditUpdateRecord", u"UpdateRecord", u"--0"},
    {u"mnuEditDeleteRecord", u"DeleteRecord", u"--0"},
};

}  // namespace

void frmMain::setMenuForNode(int kind) {
    for (const NodeCommand& c : kNodeCommands) {
        const char16_t state = c.states[kind];
        if (state != u'-')
            setCommandEnabled(QString::fromUtf16(c.menuItem), QString::fromUtf16(c.button), state == u'1');
    }
}

void frmMain::SetMenuForRoot() { setMenuForNode(0); }

void frmMain::SetMenuForFolder() { setMenuForNode(1); }

void frmMain::SetMenuForCondition() { setMenuForNode(2); }

bool frmMain::passBookPassword(QString* typed) {
    const QString password = basCommon::GetDbPassword(db.ConnectionString);
    if (password.isEmpty()) return true;
    frmPassword prompt(this);
    prompt.p_password = password;
    forms::execModal(&prompt);
    if (!prompt.r_status) db.ConnectionString.clear();
    else if (typed) *typed = prompt.passwordEdit->text();
    return prompt.r_status;
}

const QString& frmMain::databaseFilter() {
    static const QString filter = u"Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"_s;
    return filter;
}

void frmMain::OpenDatabase(const QString& path) {
    db.ConnectionString = basCommon::MakeConnectString(path);
    // A name that leads nowhere (a mistyped command line, a moved book) is told as missing, not as foreign.
    if (!QFileInfo::exists(path)) {
        forms::msgBox(this, u"このファイル"_s + path + u"見つかりませんでした"_s);
        return;
    }
    // One program at a time on a book: another's is told before anything here touches the book.
    if (!bookopening::claimBook(this, path)) return;
    // Before anything reads the book: the engine would read it through whatever log lies beside it.
    bookopening::tellLeftLogs(this, path, bookopening::settleLeftLog(this, path));
    // Only a file that is no book of ours is told so; whatever else stops it is told in its own words.
    if (const QString why = basCommon::WhyNotOwnDatabase(db.ConnectionString); !why.isEmpty()) {
        if (why == basCommon::NotOwnDatabase()) forms::msgBox(this, why);
        else forms::msgBox(this, why, forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    QString typedPassword;
    if (!passBookPassword(&typedPassword)) return;
    try {
        program::AddrConn = std::make_unique<db::Connection>(db.ConnectionString);
        if (program::AddrConn->isReadOnly()) {
            forms::msgBox(this, u"このﾃﾞｰﾀﾍﾞｰｽには書き込めないため、読み取り専用で開きます"_s);
        } else {
            try {
                basCommon::RehashDbPassword(*program::AddrConn, typedPassword);
            } catch (const db::Error&) {
                // The password still matches as it is; it is hashed on a later opening.
            }
        }
        // Results a run could not write, before the send box shows the book's jobs; those the book refuses wait.
        pendingresults::Waiting waiting;
        pendingresults::Apply(*program::AddrConn, &waiting);
        if (waiting.count > 0) forms::msgBox(this, pendingresults::WaitingMessage(waiting.count, waiting.refusal));
        InitTree();
        InitList();
        SetMenuEnabled(true);
        SetMenuForRoot();
    } catch (...) {
        mnuFileCloseDatabase_Click();  // no half-open book
        throw;
    }
    setWindowTitle(u"Lumaro "_s + path);
    // 前回 offers only a book that showed its rows: a damaged one must not fail again at every start.
    if (listReadable()) basSqlSetenv::UpdateLastOpenFile(*program::BaseConn, path);
}

void frmMain::mnuFileCloseDatabase_Click() {
    program::AddrConn.reset();
    tvTreeView->clearNodes();
    lvListView->setDataSource(nullptr);
    list_.close();
    SelectedCond = 0;
    SetMenuEnabled(false);
    setWindowTitle(u"Lumaro"_s);
}

void frmMain::mnuFileOpenDatabase_Click() {
    const QString file = forms::getOpenFileName(
        this, {u"データベースを開く"_s, forms::programFolder() + u"/data/"_s, databaseFilter(), dialogFileName_});
    if (file.isEmpty()) return;
    dialogFileName_ = file;
    mnuFileCloseDatabase_Click();
    OpenDatabase(file);
}

QString frmMain::lastBook() {
    db::Recordset rows;
    return basSqlSetenv::OpenSetenv(*program::BaseConn, rows) ? basCommon::GetFieldText(rows, u"LAST_OPENFILE"_s)
                                                               : QString();
}

void frmMain::mnuFileBeforeDatabase_Click() {
    mnuFileCloseDatabase_Click();
    const QString path = lastBook();
    if (path.isEmpty()) {
        forms::msgBox(this, u"前回開かれたデータベースはありません"_s);
        return;
    }
    OpenDatabase(path);
}
