/*
 * Yes/no condition dialog: the constructor lays out a fixed form in twips and loads the set. When
 * the set has no rows, it inserts one empty yes/no row at once, so OK only has to set the answer.
 * OK writes the answer and, for a new field test, the branch under a nested transaction, then
 * commits the dialog's own transaction. done closes that transaction before the editor's
 * afterDialog runs, as the grid dialogs do.
 */
#include "lm_substedit/r_yesno_cond.h"

#include "substitution/ReplaceCodes.h"
#include "lm_substedit/replaceForm.h"
#include "lm_substedit/replace_create.h"
#include "platform/db/Connection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"
#include "windowparts/SubstFailure.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// The prompt is the first item and the default selection; OK refuses it.
const QString kChoose = u"選択してください"_s;
const QString kYes = u"はい"_s;
const QString kNo = u"いいえ"_s;

}  // namespace

r_yesno_cond::r_yesno_cond(replace_create& editor)
    : QDialog(&editor), editor_(editor), transaction_(editor.list.conn) {
    setObjectName(u"r_yesno_cond"_s);
    setWindowTitle(u"置換条件の設定"_s);
    setFixedSize(forms::twipsToPixels(6675), forms::twipsToPixels(1440));
    fieldLabel = named(new QLabel(editor.f_fieldname, this), u"fieldLabel"_s);
    fieldLabel->setGeometry(forms::twipsRect(120, 120, 1815, 735));
    // The name starts on the drop-down's row and wraps below it; centred in the tall label it sat lower.
    fieldLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fieldLabel->setWordWrap(true);
    answerCombo = named(new QComboBox(this), u"answerCombo"_s);
    answerCombo->setGeometry(forms::twipsRect(2040, 120, 1935, 315));
    answerCombo->addItems({kChoose, kYes, kNo});
    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    okButton->setGeometry(forms::twipsRect(4560, 720, 855, 375));
    cancelButton = named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancelButton"_s);
    cancelButton->setGeometry(forms::twipsRect(5520, 720, 855, 375));
    connect(okButton, &QPushButton::clicked, this, &r_yesno_cond::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    replaceForm& list = editor_.list;
    const QList<ReplaceCond> rows = list.store.conditions(editor_.f_replace_cond_no, list.f_replace_no);
    // The inserted row has no yes/no value yet, so the combo stays on the prompt.
    if (rows.isEmpty()) {
        ReplaceCond row;
        row.replaceNo = list.f_replace_no;
        row.condSetNo = editor_.f_replace_cond_no;
        row.sno = editor_.sno_current;
        row.useType = replacecodes::kYesNoCond;
        list.store.insertCond(row);
    } else if (!rows.first().yesNo.isNull()) {
        answerCombo->setCurrentText(rows.first().yesNo.toInt() != 0 ? kYes : kNo);
    }
}

r_yesno_cond::~r_yesno_cond() = default;

void r_yesno_cond::onOk() {
    const QString answer = answerCombo->currentText();
    if (answer != kYes && answer != kNo) {
        forms::msgBox(this, u"選択してください!"_s);
        return;
    }
    replaceForm& list = editor_.list;
    try {
        // A failure undoes this OK's statements and nothing else.
        db::Transaction ok(list.conn);
        list.store.setYesNo(list.f_replace_no, editor_.f_replace_cond_no, answer == kYes);
        // This passes true where the grid dialogs pass false.
        if (editor_.f_cond_value == 0) editor_.addConditionBranch(true);
        ok.commit();
        // This is inside the try as well: a failed final commit is reported, and the dialog stays
        // open with committed still false.
        transaction_.commit();
    } catch (const std::exception& e) {
        substedit::reportFailure(this, e);
        return;
    }
    committed = true;
    forms::msgBox(this, u"設定完了！"_s);
    accept();
}

void r_yesno_cond::done(int result) {
    transaction_.closeShown(this);
    QDialog::done(result);
    editor_.afterDialog();
}
