// The menu bar and the toolbar of the main window, with their captions, keys and tool tips.
#include "lumaro/frmMain.h"

#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Named.h"
#include "platform/forms/ToolBarKeys.h"

#include <QAction>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// One menu entry. A null name makes a separator, and buildMenus checks only the name.
struct Item {
    const char16_t* name;     // nullptr: a rule
    const char16_t* caption;
};

// One menu of the bar. Its items keep their order on screen.
struct Menu {
    const char16_t* name;
    const char16_t* caption;
    std::initializer_list<Item> items;
};

// Menus in menu-bar order. Each item name is the action's object name and also the key in
// commands_ and menuItems_, so the names listed in the enabling tables must match these exactly.
const Menu kMenus[] = {
    {u"mnuFile", u"ﾌｧｲﾙ(&F)",
     {{u"mnuToolMakeDatabase", u"ﾃﾞｰﾀﾍﾞｰｽ作成(&D)..."},
      {u"mnuFileOpenDatabase", u"ﾃﾞｰﾀﾍﾞｰｽを開く(&O)..."},
      {u"mnuFileCloseDatabase", u"ﾃﾞｰﾀﾍﾞｰｽを閉じる(&C)..."},
      {u"mnuFileBeforeDatabase", u"前回のﾃﾞｰﾀﾍﾞｰｽを開く(&B)"},
      {nullptr, nullptr},
      {u"mnuFileImport", u"ｲﾝﾎﾟｰﾄ(&I)..."},
      {u"mnuToolDbMerge", u"ﾃﾞｰﾀﾍﾞｰｽﾏｰｼﾞ(&M)..."},
      {u"mnuFileExport", u"ｴｸｽﾎﾟｰﾄ(&E)..."},
      {nullptr, nullptr},
      {u"mnuFilePrintAddress", u"宛名印刷(&T)..."},
      {u"mnuFilePrintRecord", u"ﾃﾞｰﾀﾍﾞｰｽ印刷(&P)..."},
      {nullptr, nullptr},
      {u"mnuFileQuit", u"終了(&Q)"}}},
    {u"mnuEdit", u"編集(&E)",
     {{u"mnuEditAddRecord", u"ｱﾄﾞﾚｽの追加(&A)..."},
      {u"mnuEditUpdateRecord", u"ｱﾄﾞﾚｽの修正(&U)..."},
      {u"mnuEditDeleteRecord", u"ｱﾄﾞﾚｽの削除(&C)"},
      {nullptr, nullptr},
      {u"mnuEditMakeFolder", u"ﾌｫﾙﾀﾞの作成(&F)..."},
      {u"mnuEditUpdateFolder", u"ﾌｫﾙﾀﾞの修正(&O)..."},
      {u"mnuEditDeleteFolder", u"ﾌｫﾙﾀﾞの削除(&R)"},
      {nullptr, nullptr},
      {u"mnuEditAddSelectCond", u"抽出条件の作成(&X)..."},
      {u"mnuEditUpdateSelectCond", u"抽出条件の削除(&S)..."},
      {nullptr, nullptr},
      {u"mnuEditSearch", u"簡易検索(&K)..."},
      {nullptr, nullptr},
      {u"mnuEditSetMark", u"選択行にﾏｰｸをつける(&L)"},
      {u"mnuEditDeleteMark", u"選択行のﾏｰｸをはずす(&V)"},
      {u"mnuEditAllSetMark", u"すべてにﾏｰｸをつける(&M)"},
      {u"mnuEditAllDeleteMark", u"すべてのﾏｰｸをはずす(&N)"}}},
    {u"mnuContent", u"ｺﾝﾃﾝﾂ作成(&C)",
     {{u"mnuContentMakeReplace", u"置換設定(&R)..."}, {u"mnuContentBookbox", u"ｺﾝﾃﾝﾂ書庫(&C)..."}}},
    {u"mnuSend", u"送信(&S)",
     {{u"mnuSendMail", u"EMAIL送信(&E)..."},
      {u"mnuSendFax", u"FAX送信(&F)..."},
      {u"mnuSendDoc", u"プリント(&P)..."},
      {u"mnuSendBox", u"送信BOX(&B)..."},
      {nullptr, nullptr},
      {u"mnuToolProject", u"送信ジョブ管理(&J)..."}}},
    {u"mnuEnv", u"設定(&T)",
     {{u"mnuEnvSetenv", u"環境設定(&E)..."},
      {u"mnuEnvMailAccount", u"ｱｶｳﾝﾄ登録(&M)..."},
      {u"mnuEnvFax", u"FAXの設定(&F)..."},
      {u"mnuEnvDispField", u"表示項目の選択(&D)..."},
      {u"mnuEnvPassword", u"ﾊﾟｽﾜｰﾄﾞの設定(&P)..."}}},
    {u"mnuHelp", u"ﾍﾙﾌﾟ(&H)", {{u"mnuHelpAbout", u"ﾌﾟﾛｸﾞﾗﾑ情報(&A)..."}, {u"mnuHelpApp", u"ヘルプ(&H)..."}}},
};

// One toolbar entry. A null caption makes a separator; key is what the enabling tables call the
// button; runs names the menu command the button shares.
struct Button {
    const char16_t* caption;  // nullptr: a separator
    const char16_t* key;
    const char16_t* toolTip;
    const char16_t* runs;
    QStyle::StandardPixmap icon;
};

// Separator rows fill icon with SP_CustomBase only to complete the struct, because buildToolbar
// skips every field but caption for them.
const Button kButtons[] = {
    {u"開く", u"Open", u"データベースを開く", u"mnuFileOpenDatabase", QStyle::SP_DialogOpenButton},
    {u"前回", u"LastOpen", u"前回のデータベースを開く", u"mnuFileBeforeDatabase", QStyle::SP_BrowserReload},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"ｱﾄﾞﾚｽ", u"AddRecord", u"アドレス帳の追加", u"mnuEditAddRecord", QStyle::SP_FileIcon},
    {u"修正", u"UpdateRecord", u"アドレス帳の修正", u"mnuEditUpdateRecord", QStyle::SP_FileDialogDetailedView},
    {u"削除", u"DeleteRecord", u"アドレス帳の削除", u"mnuEditDeleteRecord", QStyle::SP_TrashIcon},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"ﾌｫﾙﾀﾞ", u"AddFolder", u"フォルダ作成", u"mnuEditMakeFolder", QStyle::SP_FileDialogNewFolder},
    {u"修正", u"UpdateFolder", u"フォルダ修正", u"mnuEditUpdateFolder", QStyle::SP_DirIcon},
    {u"削除", u"DeleteFolder", u"フォルダ削除", u"mnuEditDeleteFolder", QStyle::SP_TrashIcon},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"抽出", u"AddSelect", u"抽出条件の追加または修正", u"mnuEditAddSelectCond", QStyle::SP_FileDialogContentsView},
    {u"削除", u"UpdateSelect", u"抽出条件の削除", u"mnuEditUpdateSelectCond", QStyle::SP_TrashIcon},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"ｺﾝﾃﾝﾂ", u"Content", u"コンテンツ書庫", u"mnuContentBookbox", QStyle::SP_DirHomeIcon},
    {u"置換", u"Replace", u"置換条件の作成", u"mnuContentMakeReplace", QStyle::SP_FileDialogListView},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"検索", u"Search", u"簡易検索", u"mnuEditSearch", QStyle::SP_FileDialogContentsView},
    {nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
    {u"ﾒｰﾙ", u"SendMail", u"ＥＭＡＩＬ送信", u"mnuSendMail", QStyle::SP_ArrowRight},
    {u"ﾌｧｯｸｽ", u"SendFax", u"ＦＡＸ送信", u"mnuSendFax", QStyle::SP_DriveNetIcon},
    {u"ﾌﾟﾘﾝﾄ", u"PrintDoc", u"ドキュメントプリント", u"mnuSendDoc", QStyle::SP_ComputerIcon},
};

QString str(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

// Each item becomes a named action registered under its name. Triggering it runs the command of
// the same name through runCommand, with the name captured by value so the lambda outlives this
// loop.
void frmMain::buildMenus() {
    for (const Menu& m : kMenus) {
        QMenu* menu = forms::named(menuBar()->addMenu(str(m.caption)), str(m.name));
        for (const Item& item : m.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            const QString name = str(item.name);
            QAction* a = forms::named(menu->addAction(str(item.caption)), name);
            // menuItem() reads this map. SetMenuEnabled calls setEnabled directly on what it
            // returns, so each name it lists has to be registered here.
            menuItems_.insert(name, a);
            connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
        }
    }
}

// A fixed toolbar with captions under the icons. Each button gets the object name "tbToolBar_"
// plus its key.
void frmMain::buildToolbar() {
    tbToolBar = forms::named(addToolBar(u"tbToolBar"_s), u"tbToolBar"_s);
    tbToolBar->setMovable(false);
    tbToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const Button& b : kButtons) {
        if (!b.caption) {
            tbToolBar->addSeparator();
            continue;
        }
        const QString key = str(b.key);
        QAction* a = forms::named(tbToolBar->addAction(style()->standardIcon(b.icon), str(b.caption)),
                                  u"tbToolBar_"_s + key);
        a->setToolTip(str(b.toolTip));
        a->setProperty("Key", key);
        toolButtons_.insert(key, a);
        // A button runs the same command as its menu item: for example "AddRecord" maps to
        // "mnuEditAddRecord", which runCommand then looks up in commands_.
        buttonCommands_.insert(key, str(b.runs));
        connect(a, &QAction::triggered, this, [this, key] { toolbarClick(key); });
    }
    forms::reachByKeyboard(tbToolBar);
}

// Turns the button key into the menu command's name, so a button and its menu item share one entry
// point and one failure handling.
void frmMain::toolbarClick(const QString& key) { runCommand(buttonCommands_.value(key)); }

// A name with no entry in commands_ does nothing. A command that is found runs inside runGuarded.
void frmMain::runCommand(const QString& name) {
    const auto it = commands_.constFind(name);
    if (it != commands_.constEnd()) runGuarded(*it);
}

// Only std::exception is caught and reported; anything else thrown goes on to the caller. The
// grid's sort also runs through here.
void frmMain::runGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        // A command that fails half-way must not take the program down with it.
        forms::reportFailure(this, e);
    }
}

// For failures known only as text, such as the grid's sourceError, shown as a critical box under
// the common heading.
void frmMain::reportFailure(const QString& reason) {
    forms::msgBox(this, u"異常な状態が発生しました"_s + u"\n"_s + reason, forms::Buttons::Ok, forms::Icon::Critical);
}

// QHash::value gives nullptr for an unknown name, which setCommandEnabled checks before use.
QAction* frmMain::menuItem(const QString& name) const { return menuItems_.value(name); }

QAction* frmMain::toolButton(const QString& key) const { return toolButtons_.value(key); }
