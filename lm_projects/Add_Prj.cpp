/*
 * Runs the job dialog: a name field limited to the width of the PROJECT table's NAME column, three
 * processing check boxes and OK/Cancel. On OK the name is checked, the check box states are read
 * in modeBoxes order, and the navigator's tool mode picks the action: "5" stores a new project and
 * adds and selects its tree node, while "6" stores the current project's new name and modes and
 * relabels its node. The new project's number is kept in the shared library state as NewPrjNo.
 */
#include "lm_projects/Add_Prj.h"

#include "lm_projects/Add_Folder.h"
#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"
#include "lm_projects/ProjectStore.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "windowparts/NameBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace projects {

Add_Prj::Add_Prj(Prj_Nav& navigator) : QDialog(&navigator), navigator_(navigator) {
    setObjectName(u"Add_Prj"_s);
    setWindowTitle(u"ジョブの追加"_s);
    auto* grid = new QGridLayout(this);
    grid->addWidget(forms::named(new QLabel(u"名前"_s, this), u"nameLabel"_s), 0, 0);
    nameEdit = forms::named(new QLineEdit(this), u"nameEdit"_s);
    treewindow::limitToColumn(nameEdit, PRJ_DB().AddrConn, u"PROJECT"_s, u"NAME"_s);
    grid->addWidget(nameEdit, 0, 1);
    modeFrame = forms::named(new QGroupBox(u"処理"_s, this), u"modeFrame"_s);
    auto* modes = new QHBoxLayout(modeFrame);
    mailCheck = forms::named(new QCheckBox(u"メール"_s, modeFrame), u"mailCheck"_s);
    faxCheck = forms::named(new QCheckBox(u"FAX"_s, modeFrame), u"faxCheck"_s);
    printCheck = forms::named(new QCheckBox(u"印刷"_s, modeFrame), u"printCheck"_s);
    // The boxes are laid out in the same order onOk later reads them, so index m in the layout and
    // in the stored modes match.
    for (QCheckBox* box : modeBoxes()) modes->addWidget(box);
    grid->addWidget(modeFrame, 1, 0, 1, 2);
    okButton = forms::named(new QPushButton(u"&OK"_s, this), u"okButton"_s);
    okButton->setDefault(true);
    cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, this), u"cancelButton"_s);
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(forms::twipsToPixels(4500), forms::twipsToPixels(2200));
    connect(okButton, &QPushButton::clicked, this, &Add_Prj::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void Add_Prj::onOk() {
    const QString name = checkedName(this, nameEdit->text());
    // checkedName has already shown its message, so the dialog simply stays open for another try.
    if (name.isEmpty()) return;
    LibraryState& lib = PRJ_DB();
    // Every mode starts false; each one is set from its box below.
    std::array<bool, 3> wanted{};
    for (std::size_t m = 0; m < wanted.size(); ++m) wanted.at(m) = modeBoxes().at(m)->isChecked();
    try {
        tree::Node* current = navigator_.CurrentNode();
        if (navigator_.ToolMode == u"5"_s) {
            // A new project goes into the folder chosen, or beside the project chosen, into its folder.
            tree::Node* folder = current;
            // A project is never a parent. For example, with a project chosen under folder 12,
            // folder 12 receives the new project.
            if (current && tree::TreeView::image(current) == u"project"_s) {
                if (tree::Node* up = tree::TreeView::parentNode(current)) folder = up;
            }
            // With no node chosen, the project goes under key 0, the root.
            const QString parentKey = folder ? tree::TreeView::key(folder) : u"0"_s;  // none chosen: the root
            lib.NewPrjNo = projectstore::createProject(lib.AddrConn, parentKey.toInt(), name, wanted);
            if (tree::Node* n = navigator_.addProjectNode(parentKey, lib.NewPrjNo, name))
                navigator_.projectTree->selectNode(n);
        } else if (navigator_.ToolMode == u"6"_s) {
            projectstore::updateProject(lib.AddrConn, tree::TreeView::key(current).toInt(), name, hadModes, wanted);
            if (current) tree::TreeView::setText(current, name);
        }
    } catch (const std::exception& e) {
        // The failure is reported and accept is skipped, so the dialog stays open with the name as
        // typed.
        forms::reportFailure(this, e);
        return;
    }
    accept();
}

}  // namespace projects
