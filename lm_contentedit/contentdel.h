#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class content;

// The item deletion dialog: deletes the selected item whole, or empties chosen parts of its content
// (text, HTML text, Word document reference) and keeps the item.
class contentdel : public QDialog {
    Q_OBJECT
public:
    explicit contentdel(content& library);

    QRadioButton* wholeItemOption;
    QRadioButton* partsOption;
    QCheckBox* textPartCheck;
    QCheckBox* htmlPartCheck;
    QCheckBox* docPartCheck;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onPartsChosen();
    void onOk();

    content& library_;
};
