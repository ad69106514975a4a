#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;

// The range dialogs of the export and of the card print: which addresses the work takes (all, the
// current selection, its marked or its unmarked ones), turned into the condition part of a selection.
class SelectRangeDialog : public QDialog {
    Q_OBJECT
public:
    // currentSelectNo: the condition set selected in the main window (0 for the root or a folder).
    SelectRangeDialog(const QString& caption, int currentSelectNo, const QString& conStr, QWidget* parent = nullptr);

    // The condition set and mark mode of the option chosen.
    int condNo() const;
    int selectMode() const;
    // The condition part for the option chosen, read on the book ("" for all addresses).
    QString SQLWhere() const;

    QRadioButton* allRecords = nullptr;
    QRadioButton* selectedRecords = nullptr;
    QRadioButton* markedOnly = nullptr;
    QRadioButton* unmarkedOnly = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

protected:
    // OK: hands the range to the work.
    virtual void onOk() = 0;
    const QString& conStr() const { return conStr_; }

private:
    int currentSelectNo_;
    QString conStr_;
};
