#pragma once

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace treewindow {

// The frame of a tree window's name dialogs (new folder, rename): one label and name box, OK (the default)
// and ｷｬﾝｾﾙ (rejects) below at the right, widthTwips × heightTwips. The dialog connects OK itself.
struct NameBox {
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
NameBox buildNameBox(QDialog* dialog, const QString& label, int widthTwips, int heightTwips);

}  // namespace treewindow
