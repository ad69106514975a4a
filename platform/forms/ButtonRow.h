#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace forms {

// The OK and Cancel buttons at the foot of a dialog, right-aligned: okButton "OK(&O)" (the default
// button, Enter) and cancelButton "ｷｬﾝｾﾙ(&C)", which rejects the dialog. OK is the caller's to connect.
struct OkCancelRow {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};
OkCancelRow makeOkCancelRow(QDialog* dialog);

}  // namespace forms
