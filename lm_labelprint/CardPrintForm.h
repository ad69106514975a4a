#pragma once

#include "lm_labelprint/CardRules.h"
#include "lm_labelprint/lm_labelprint_export.h"
#include "platform/print/PrintDocument.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QPushButton;
class SetupForm;
namespace print {
class PreviewWidget;
}

// "宛名印刷": the selected addresses laid out as cards of the chosen kind on the pages of a preview, from
// which they are printed. A page carries nothing but its cards; their texts keep inside the area the
// program's printer can print on.
class LM_LABELPRINT_EXPORT CardPrintForm : public QDialog {
    Q_OBJECT
public:
    // rows: the addresses to print, as the selection read them; the cards are laid out at once.
    CardPrintForm(SetupForm& setup, const QString& rulesPath, QList<QVariantMap> rows, QWidget* parent = nullptr);
    ~CardPrintForm() override;

    // The addresses to print, as the selection read them.
    QList<QVariantMap> rs;

    // Lays every address out as a card of the current kind.
    void CreateCard();

    const print::PrintDocument& document() const { return vp_; }
    const labelprint::CardKind& cardKind() const { return kind_; }

    print::PreviewWidget* preview;
    QComboBox* kindCombo;
    QPushButton* setupButton;
    QPushButton* closeButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadCardKinds();
    void onKind();
    void onSetup();
    void onPrint();

    SetupForm& setup_;
    labelprint::CardRules rules_;
    labelprint::CardKind kind_;
    print::PrintDocument vp_;
    bool setupAsked_ = false;
};
