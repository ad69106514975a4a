/*
 * Builds a four-option range dialog and turns the checked option into a selection condition.
 * condNo and selectMode map the radio buttons to a condition set and a mark mode, and SQLWhere
 * passes both, with conStr_, to MakeTargetSql. What OK does is left to the subclass's onOk.
 */
#include "lumaro/SelectRangeDialog.h"

#include "addressbook/SelectionSql.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/Named.h"
#include "platform/forms/TitleWidth.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SelectRangeDialog::SelectRangeDialog(const QString& caption, int currentSelectNo, const QString& conStr, QWidget* parent)
    : QDialog(parent), currentSelectNo_(currentSelectNo), conStr_(conStr) {
    setWindowTitle(caption);
    allRecords = forms::named(new QRadioButton(u"全レコード"_s, this), u"allRecords"_s);
    selectedRecords = forms::named(new QRadioButton(u"抽出レコード"_s, this), u"selectedRecords"_s);
    markedOnly = forms::named(new QRadioButton(u"マークのみ（抽出レコード）"_s, this), u"markedOnly"_s);
    unmarkedOnly = forms::named(new QRadioButton(u"マーク以外（抽出レコード）"_s, this), u"unmarkedOnly"_s);
    auto* group = new QButtonGroup(this);
    // One exclusive group, so checking any option unchecks the other three.
    for (QRadioButton* option : {allRecords, selectedRecords, markedOnly, unmarkedOnly}) group->addButton(option);

    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    okButton->setText(u"OK"_s);
    cancelButton->setText(u"ｷｬﾝｾﾙ"_s);
    // Only OK is wired here, and onOk is pure virtual, so each concrete dialog decides what OK
    // hands on.
    connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });

    auto* layout = new QVBoxLayout(this);
    for (QRadioButton* option : {allRecords, selectedRecords, markedOnly, unmarkedOnly}) layout->addWidget(option);
    layout->addLayout(buttons.row);
    // The dialog is at least as wide as its title bar needs.
    setMinimumWidth(forms::titleBarWidth(*this));

    // With no condition set (0), the selection option is disabled and all records is checked, so
    // the dialog opens with one option checked either way.
    if (currentSelectNo_ != 0) {
        selectedRecords->setChecked(true);
    } else {
        selectedRecords->setEnabled(false);
        allRecords->setChecked(true);
    }
}

// Every option except all records uses the current condition set.
int SelectRangeDialog::condNo() const { return allRecords->isChecked() ? 0 : currentSelectNo_; }

// 2 is marked, 1 is unmarked and 0 is all or the selection, the same order as the items
// fillSelectModes adds.
int SelectRangeDialog::selectMode() const {
    if (markedOnly->isChecked()) return 2;
    if (unmarkedOnly->isChecked()) return 1;
    return 0;
}

QString SelectRangeDialog::SQLWhere() const { return basCommon::MakeTargetSql(conStr_, condNo(), selectMode(), 1); }
