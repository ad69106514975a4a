#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace projects {

class Prj_Nav;

// The project folder dialog: a new folder under the navigator's current node (tool mode "1") or the
// current folder's new name ("2"). Single quotes are taken out of the name as it is stored.
class LM_PROJECTS_EXPORT Add_Folder : public QDialog {
    Q_OBJECT
public:
    explicit Add_Folder(Prj_Nav& navigator);

    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onOk();

    Prj_Nav& navigator_;
};

// The name as typed, without its single quotes; "" (after the message "名前は不正確です。 ") when nothing
// is left to store.
QString checkedName(QWidget* dialog, const QString& typed);

}  // namespace projects
