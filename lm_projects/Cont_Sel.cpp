/*
 * Implements the send-type dialog. Its answers live in one function-static State shared by every
 * instance: SetSendMode records the mode and fills the combo, and onOk reads the mode back to
 * decide whether a destination must be chosen. fillTypes writes the combo entries and
 * AddressTypeIds in step, index for index. The three content options exclude one another only
 * through a toggled handler, since auto-exclusivity is turned off.
 */
#include "lm_projects/Cont_Sel.h"

#include "addressbook/basSqlField.h"
#include "lm_projects/PRJ_DB.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace projects {
namespace {

void fillTypes(db::Connection& c, QComboBox& combo, const QStringList& ids) {
    Cont_Sel::State& s = Cont_Sel::state();
    for (const QString& id : ids) {
        if (!basSqlField::FieldExists(c, id)) continue;
        // The slot is the entry's index taken before addItem: with MAIL1 missing, MAIL2 goes to
        // slot 0 and MAIL3 to slot 1.
        s.AddressTypeIds.at(static_cast<std::size_t>(combo.count())) = id;
        combo.addItem(basSqlField::GetFieldName(c, id));
    }
}

}  // namespace

// Created on first use and shared by every Cont_Sel, so the answers survive the dialog that set
// them.
Cont_Sel::State& Cont_Sel::state() {
    static State s;
    return s;
}

Cont_Sel::Cont_Sel(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Cont_Sel"_s);
    setWindowTitle(u"コンテンツタイプ"_s);
    auto* layout = new QVBoxLayout(this);
    destinationFrame = forms::named(new QGroupBox(u"送信先タイプ"_s, this), u"destinationFrame"_s);
    sendTypeCombo = forms::named(new QComboBox(destinationFrame), u"sendTypeCombo"_s);
    (new QVBoxLayout(destinationFrame))->addWidget(sendTypeCombo);
    layout->addWidget(destinationFrame);
    contentFrame = forms::named(new QGroupBox(u"コンテンツタイプ"_s, this), u"contentFrame"_s);
    auto* options = new QHBoxLayout(contentFrame);
    const std::array<std::pair<const char16_t*, const char16_t*>, 3> captions{
        {{u"テキスト", u"textOption"}, {u"HTML", u"htmlOption"}, {u"WORD", u"wordOption"}}};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        QRadioButton* option = forms::named(new QRadioButton(QString::fromUtf16(captions.at(i).first), contentFrame),
                                            QString::fromUtf16(captions.at(i).second));
        // The navigator may leave all three unselected.
        option->setAutoExclusive(false);
        options->addWidget(option);
        contentOptions.at(i) = option;
        // Turning one option on turns the others off; turning one off touches nothing, so all
        // three can end unchecked.
        connect(option, &QRadioButton::toggled, this, [this, option](bool on) {
            if (!on) return;
            for (QRadioButton* other : contentOptions)
                if (other != option) other->setChecked(false);
        });
    }
    layout->addWidget(contentFrame);
    okButton = forms::named(new QPushButton(u"&OK"_s, this), u"okButton"_s);
    okButton->setDefault(true);
    cancelButton = forms::named(new QPushButton(u"キャンセル(&C)"_s, this), u"cancelButton"_s);
    // Not auto-default, so Enter keeps going to OK.
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    resize(forms::twipsToPixels(4200), forms::twipsToPixels(2800));
    connect(okButton, &QPushButton::clicked, this, &Cont_Sel::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &Cont_Sel::onCancel);
}

void Cont_Sel::InitUsingMailType(db::Connection& c, QComboBox& combo) {
    fillTypes(c, combo, {u"MAIL1"_s, u"MAIL2"_s, u"MAIL3"_s});
}

void Cont_Sel::InitUsingFaxType(db::Connection& c, QComboBox& combo) {
    fillTypes(c, combo, {u"FAX1"_s, u"FAX2"_s, u"FAX3"_s});
}

// Only "M", "F" and "P" change the dialog; any other mode is still stored but leaves both frames
// enabled and the combo empty.
void Cont_Sel::SetSendMode(const QString& mode) {
    try {
        // A fresh connection for each call; if opening it throws, SendMode keeps its earlier value
        // because it is set only after the connection exists.
        db::Connection c(PRJ_DB().AddrConnString);
        state().SendMode = mode;
        if (mode == u"M"_s) {
            InitUsingMailType(c, *sendTypeCombo);
            if (sendTypeCombo->count() > 0) sendTypeCombo->setCurrentIndex(0);
            // Mail takes no content kind, so the content frame is disabled.
            contentFrame->setEnabled(false);
        } else if (mode == u"F"_s) {
            InitUsingFaxType(c, *sendTypeCombo);
            if (sendTypeCombo->count() > 0) sendTypeCombo->setCurrentIndex(0);
        } else if (mode == u"P"_s) {
            destinationFrame->setEnabled(false);
        }
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
    }
}

void Cont_Sel::onOk() {
    State& s = state();
    // Cleared first, so when nothing can be chosen the result is "" just as after cancel.
    s.ChosenAddressType.clear();
    if (s.SendMode == u"M"_s || s.SendMode == u"F"_s) {
        const int entry = sendTypeCombo->currentIndex();
        // An empty combo gives index -1: a message is shown, yet the dialog still accepts with no
        // address type.
        if (entry >= 0 && entry < static_cast<int>(s.AddressTypeIds.size()))
            s.ChosenAddressType = s.AddressTypeIds.at(static_cast<std::size_t>(entry));
        else
            forms::msgBox(this, u"送信タイプが選択されていません"_s);
    }
    // An option's own enabled state counts: a disabled frame leaves its options' choice standing.
    for (std::size_t i = 0; i < contentOptions.size(); ++i) {
        if (contentOptions.at(i)->isChecked() && contentOptions.at(i)->isEnabledTo(contentFrame)) {
            // The first checked option wins; when none is checked, ChosenContentKind keeps its
            // value from an earlier opening.
            s.ChosenContentKind = static_cast<int>(i);
            break;
        }
    }
    accept();
}

void Cont_Sel::onCancel() {
    // Only the address type is cleared; SendMode and ChosenContentKind keep their values.
    state().ChosenAddressType.clear();
    reject();
}

}  // namespace projects
