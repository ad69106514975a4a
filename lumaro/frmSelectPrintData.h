#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;

// "印刷対象データ選択": which addresses the cards take (all, the current selection, its marked or its
// unmarked ones); OK hands that range to the card printing.
class frmSelectPrintData : public QDialog {
    Q_OBJECT
public:
    // currentSelectNo: the condition set selected in the main window (0 for the root or a folder).
    frmSelectPrintData(int currentSelectNo, const QString& conStr, QWidget* parent = nullptr);

    // The condition set and mark mode of the option chosen.
    int condNo() const;
    int selectMode() const;
    // The condition part the cards take for the option chosen, read on the book ("" for all addresses).
    QString SQLWhere() const;

    QRadioButton* allRecords = nullptr;
    QRadioButton* selectedRecords = nullptr;
    QRadioButton* markedOnly = nullptr;
    QRadioButton* unmarkedOnly = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void onOk();

    int currentSelectNo_;
    QString conStr_;
};
