#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the folder and condition set windows share: the name row (Label1, Text1) and the comment row
// (Label3, Text2) in rows 0 and 1 of the layout, and the buttons Command2 "OK" and Command3 "ｷｬﾝｾﾙ",
// which rejects; the window places the buttons and connects OK.
struct NameCommentFields {
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label3;
    QPlainTextEdit* Text2;
    QPushButton* Command2;
    QPushButton* Command3;
};
NameCommentFields makeNameCommentFields(QDialog* window, QGridLayout* layout, const QString& nameCaption);
