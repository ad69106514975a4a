#pragma once

#include "lumaro/AddressBookPrint.h"
#include "platform/print/PrintDocument.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;
namespace print {
class PreviewWidget;
}

// Prints the main list as it stands, one address to a page or as one list, shown first in a preview.
class frmPrintAddress : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintAddress(QWidget* parent = nullptr);

    // Builds the document again in the chosen layout.
    void MakeImage();

    const print::PrintDocument& document() const { return vp_; }

    print::PreviewWidget* preview;
    QComboBox* paperCombo;
    QComboBox* orientationCombo;
    QComboBox* layoutCombo;
    QComboBox* fontSizeCombo;
    QPushButton* printedFieldsButton;
    QPushButton* closeButton;

private:
    void load();
    void onPaper();
    void onOrientation();
    void onFontSize();
    void onPrintedFields();
    void onPrint();
    void PrintRecordPages();
    void PrintAddressList();
    std::optional<QList<addressbookprint::PrintedColumn>> startLayout(bool listLayout);

    print::PrintDocument vp_;
    bool ready_ = false;
};
