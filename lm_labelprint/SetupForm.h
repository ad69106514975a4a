#pragma once

#include "lm_labelprint/LabelSettings.h"
#include "lm_labelprint/lm_labelprint_export.h"
#include "platform/db/Connection.h"
#include "platform/print/PrintDocument.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;
namespace print {
class PreviewWidget;
}

// The library's connection to the book: its string and, once opened, the connection itself.
struct LM_LABELPRINT_EXPORT LabelBook {
    QString ConnectionString;
    db::Connection Connection;
    void Open() { Connection.open(ConnectionString); }
    void Close() { Connection.close(); }
};

// "印刷項目設定": which field each part of a card prints, with a sample card showing the chosen field
// names. It holds the card printing's connection and selection; whoever shows the cards sets createCard,
// which OK calls to lay the cards out again.
class LM_LABELPRINT_EXPORT SetupForm : public QDialog {
    Q_OBJECT
public:
    explicit SetupForm(QWidget* parent = nullptr);
    ~SetupForm() override;

    QList<labelsettings::BookField> basRs;  // the FIELD rows ListView read
    LabelBook basTable;
    bool IsOpen = false;  // the book had no stored slots when ListView loaded them
    QString basSQLWhere;  // the condition part of the address selection ("" or "WHERE …")
    std::function<void()> createCard;

    // Fills the slot lists from FIELD on basTable and shows the stored choice; a book without fields
    // gets empty lists and nothing stored.
    void ListView();
    // The ADDRESS column chosen in slot i (0 to 11); "" when none.
    QString FieldNameArray(int i) const;
    // The honorific chosen (slot 12's text); "" when none.
    QString honorific() const;

    QComboBox* ComboArray[labelsettings::kSlotCount] = {};
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    print::PreviewWidget* preview = nullptr;
    const print::PrintDocument& vp() const { return vp_; }

    // Draws the sample card from the lists' texts.
    void DrawSample();

    // Escape and the window's close button cancel.
    void reject() override;

private:
    void buildControls();
    void onOk();

    print::PrintDocument vp_;
    QStringList fieldIds_;  // the ADDRESS column of each list entry, by its item data
};
