#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the folder and condition set windows share: the name and comment rows in rows 0 and 1 of the
// layout, and the OK and ｷｬﾝｾﾙ buttons (ｷｬﾝｾﾙ rejects); the window places the buttons and connects OK.
struct NameCommentFields {
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QLabel* commentLabel;
    QPlainTextEdit* commentEdit;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
NameCommentFields makeNameCommentFields(QDialog* window, QGridLayout* layout, const QString& nameCaption);
