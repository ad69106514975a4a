#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}

namespace projects {

// The send-type dialog of a send command: the destination field (MAIL1…MAIL3 or FAX1…FAX3, those the
// book has) and the kind of content part to send (text, HTML, Word document). Its answers outlive it.
class LM_PROJECTS_EXPORT Cont_Sel : public QDialog {
    Q_OBJECT
public:
    explicit Cont_Sel(QWidget* parent);

    // What the dialog keeps from one opening to the next.
    struct State {
        QString SendMode;                      // "M" mail, "F" fax, "P" print
        std::array<QString, 4> AddressTypeIds;  // the field id behind each entry of the combo
        QString ChosenAddressType;             // the field id chosen by OK; "" after ｷｬﾝｾﾙ or none
        int ChosenContentKind = 0;              // 0 text, 1 HTML, 2 Word document
    };
    static State& state();

    // Prepares the dialog for a send mode: mail lists the mail fields and takes no content kind, fax lists
    // the fax fields, print asks for no destination.
    void SetSendMode(const QString& mode);
    // The fields of the ids given that the book has, in that order: the id kept by the entry's index, the
    // field's name shown.
    static void InitUsingMailType(db::Connection& c, QComboBox& combo);
    static void InitUsingFaxType(db::Connection& c, QComboBox& combo);

    QGroupBox* destinationFrame;
    QComboBox* sendTypeCombo;
    QGroupBox* contentFrame;
    std::array<QRadioButton*, 3> contentOptions;  // テキスト, HTML, WORD
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    void onOk();
    void onCancel();
};

}  // namespace projects
