#include "lumaro/SendSetup.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlAccount.h"
#include "platform/db/Connection.h"
#include "platform/tree/TreeView.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace sendsetup {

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
