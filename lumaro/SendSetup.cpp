#include "lumaro/SendSetup.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendTrees.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/KeyPreview.h"
#include "platform/tree/TreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace sendsetup {

forms::KeyPreview* loadTrees(QDialog* dialog, tree::TreeView* contentTree, tree::TreeView* accountTree) {
    auto* keys = new forms::KeyPreview(dialog, [contentTree, accountTree](QKeyEvent* key, QWidget* focus) {
        return (focus == contentTree || focus == accountTree) && forms::isClipboardKey(key);
    });
    const frmMain* main = program::MainWindow;
    basCommon::LoadAccountTree(*accountTree, main->base.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                               u"account"_s);
    basCommon::LoadContentTree(*contentTree, main->db.ConnectionString, u"all"_s, u"open"_s, u"close"_s,
                               u"contents"_s);
    contentTree->selectNode(contentTree->node(u"0"_s));
    accountTree->selectNode(accountTree->node(u"0"_s));
    return keys;
}

void fillSelectModes(QComboBox* combo) {
    combo->addItems({u"抽出データすべて"_s, u"抽出データ（マーク以外）"_s, u"マークのみ"_s});
    combo->setCurrentIndex(0);
}

void setTreeImages(tree::TreeView* t) {
    QStyle* style = QApplication::style();
    t->setImage(u"all"_s, style->standardIcon(QStyle::SP_DirHomeIcon));
    t->setImage(u"open"_s, style->standardIcon(QStyle::SP_DirOpenIcon));
    t->setImage(u"close"_s, style->standardIcon(QStyle::SP_DirClosedIcon));
    t->setImage(u"contents"_s, style->standardIcon(QStyle::SP_FileIcon));
    t->setImage(u"account"_s, style->standardIcon(QStyle::SP_DialogApplyButton));
}

int selectedValue(const tree::TreeView* t) {
    const tree::Node* n = t->selectedNode();
    return n ? tree::TreeView::value(n).toInt() : 0;
}

void showAccount(QListWidget* list, db::Connection& base, int accountNo) {
    list->clear();
    db::Recordset rows;
    if (!basSqlAccount::OpenAccount(base, rows, accountNo) || rows.eof()) return;
    for (const QString& column : {u"NAME"_s, u"MAIL_ADDRESS"_s, u"OFFICE_NAME"_s, u"OFFICE_SECTION"_s,
                                  u"TEL_NUMBER"_s, u"FAX_NUMBER"_s})
        list->addItem(basCommon::GetFieldText(rows, column));
}

}  // namespace sendsetup
