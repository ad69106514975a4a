#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace projects {

class Prj_Nav;

// The project dialog: a new project (tool mode "5") with the job rows of each mode ticked, or the current
// project's new name and modes ("6"): a mode unticked loses its rows, a mode ticked that the project
// lacked gets four new ones, a mode left as it was keeps its rows and their chosen items.
class LM_PROJECTS_EXPORT Add_Prj : public QDialog {
    Q_OBJECT
public:
    explicit Add_Prj(Prj_Nav& navigator);

    QLineEdit* nameEdit;
    QGroupBox* modeFrame;
    QCheckBox* mailCheck;
    QCheckBox* faxCheck;
    QCheckBox* printCheck;
    QPushButton* okButton;
    QPushButton* cancelButton;
    // The modes the project had when the dialog opened (mail, fax, print).
    std::array<bool, 3> hadModes{};

    std::array<QCheckBox*, 3> modeBoxes() const { return {mailCheck, faxCheck, printCheck}; }

private:
    void onOk();

    Prj_Nav& navigator_;
};

}  // namespace projects
