/*
 * Sets up the shared base of the name dialogs: it builds the label, name box and buttons, limits
 * the box to what C_FOLDER_NAME holds, and routes OK to the subclass's onOk. In rename mode the
 * selected node's stored name is read first and put in the box. checkedName is the check for
 * subclasses to run on the typed name before they store it.
 */
#include "lm_contentedit/NameDialog.h"

#include "lm_contentedit/ContentStore.h"
#include "lm_contentedit/content.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "windowparts/ConditionChecks.h"
#include "windowparts/NameBox.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

NameDialog::NameDialog(content& library, const QString& objectName, const QString& caption, const QString& label,
                       int heightTwips)
    : QDialog(&library), library_(library) {
    setObjectName(objectName);
    setWindowTitle(caption);
    const treewindow::NameBox box = treewindow::buildNameBox(this, label, 5550, heightTwips);
    nameLabel = box.nameLabel;
    nameEdit = box.nameEdit;
    okButton = box.okButton;
    cancelButton = box.cancelButton;
    // Folders and items alike are named in C_FOLDER (an item's content row takes the same name).
    treewindow::limitToColumn(nameEdit, library_.conn, u"C_FOLDER"_s, u"C_FOLDER_NAME"_s);
    connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });

    if (library_.mode == content::Mode::Rename) {
        // If the lookup fails, the failure is reported and storedName_ stays empty, so the box
        // starts blank.
        try {
            if (const auto row = contentstore::node(library_.conn, library_.selectedKey.toInt())) storedName_ = row->name;
        } catch (const std::exception& e) {
            forms::reportFailure(this, e);
        }
        nameEdit->setText(storedName_);
    }
}

QString NameDialog::checkedName(const QString& missing, const QString& tooLong) {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, missing);
        return {};
    }
    // The name's length is counted with conditionchecks::characterCount against
    // contentstore::kMaxName. Only this case puts the focus back in the box.
    if (conditionchecks::characterCount(name) > contentstore::kMaxName) {
        forms::msgBox(this, tooLong);
        nameEdit->setFocus();
        return {};
    }
    return name;
}
