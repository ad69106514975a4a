#include "lm_projects/Add_Folder.h"

#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"
#include "lm_projects/ProjectStore.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "windowparts/NameBox.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace projects {

QString checkedName(QWidget* dialog, const QString& typed) {
    // A name of quotes alone would be stored empty: it is refused as an empty one is.
    const QString name = projectstore::storedName(typed);
    if (name.isEmpty()) forms::msgBox(dialog, u"名前は不正確です。 "_s);
    return name;
}

Add_Folder::Add_Folder(Prj_Nav& navigator) : QDialog(&navigator), navigator_(navigator) {
    setObjectName(u"Add_Folder"_s);
    setWindowTitle(u"ジョブフォルダの追加"_s);
    const treewindow::NameBox box = treewindow::buildNameBox(this, u"フォルダ名"_s, 4500, 1300);
    nameEdit = box.nameEdit;
    treewindow::limitToColumn(nameEdit, PRJ_DB().AddrConn, u"PROJECT"_s, u"NAME"_s);
    okButton = box.okButton;
    okButton->setText(u"&OK"_s);
    cancelButton = box.cancelButton;
    cancelButton->setText(u"ｷｬﾝｾﾙ(&C)"_s);
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &Add_Folder::onOk);
}

void Add_Folder::onOk() {
    const QString name = checkedName(this, nameEdit->text());
    if (name.isEmpty()) return;
    db::Connection& c = PRJ_DB().AddrConn;
    try {
        const QString key = navigator_.NodeKey();
        if (navigator_.ToolMode == u"1"_s) {
            const QString parentKey = key.isEmpty() ? u"0"_s : key;  // none chosen: the root
            const int no = projectstore::createFolder(c, parentKey.toInt(), name);
            // The new folder is chosen: the next command acts on it.
            if (tree::Node* n = navigator_.addFolderNode(parentKey, no, name)) navigator_.projectTree->selectNode(n);
        } else if (navigator_.ToolMode == u"2"_s) {
            // The tree shows the new name once the table holds it.
            projectstore::rename(c, key.toInt(), name);
            if (tree::Node* n = navigator_.CurrentNode()) tree::TreeView::setText(n, name);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    accept();
}

}  // namespace projects
