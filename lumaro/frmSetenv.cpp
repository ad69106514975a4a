/*
 * Edits the single SETENV row of base.mdb: the questionnaire site user id, site address and return
 * URL, and the fax outside-line number. The constructor lays out the two headed groups and fills
 * the boxes from the row when it can be opened and is not empty; otherwise the boxes start blank.
 * onOk writes all four values in one UpdateSetenv call and accepts only on success.
 * program::BaseConn must be set.
 */
#include "lumaro/frmSetenv.h"

#include "addressbook/basCommon.h"
#include "addressbook/basSqlSetenv.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmSetenv::frmSetenv(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSetenv"_s);
    setWindowTitle(u"環境設定"_s);
    userIdEdit = forms::named(new QLineEdit(this), u"userIdEdit"_s);
    questionnaireSiteEdit = forms::named(new QLineEdit(this), u"questionnaireSiteEdit"_s);
    returnAddressEdit = forms::named(new QLineEdit(this), u"returnAddressEdit"_s);
    faxOutsideLineEdit = forms::named(new QLineEdit(this), u"faxOutsideLineEdit"_s);
    // Together with AlignLeft when it is placed in the grid, this keeps the box narrow instead of
    // stretching across the column.
    faxOutsideLineEdit->setMaximumWidth(120);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;

    auto* grid = new QGridLayout(this);
    // The heading labels span both columns.
    grid->addWidget(new QLabel(u"■アンケート収集サイト情報"_s, this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(u"ユーザＩＤ"_s, this), 1, 0);
    grid->addWidget(userIdEdit, 1, 1);
    grid->addWidget(new QLabel(u"ｱﾝｹｰﾄｻｲﾄｱﾄﾞﾚｽ"_s, this), 2, 0);
    grid->addWidget(questionnaireSiteEdit, 2, 1);
    grid->addWidget(new QLabel(u"回答後URL"_s, this), 3, 0);
    grid->addWidget(returnAddressEdit, 3, 1);
    grid->addWidget(new QLabel(u"■ＦＡＸ関連設定"_s, this), 4, 0, 1, 2);
    grid->addWidget(new QLabel(u"FAX外線切替番号"_s, this), 5, 0);
    grid->addWidget(faxOutsideLineEdit, 5, 1, Qt::AlignLeft);
    grid->addLayout(buttons.row, 6, 0, 1, 2);
    setMinimumWidth(420);

    db::Recordset rows;
    // eof is tested only after a successful open, through short-circuit evaluation.
    if (basSqlSetenv::OpenSetenv(*program::BaseConn, rows) && !rows.eof()) {
        faxOutsideLineEdit->setText(basCommon::GetFieldText(rows, u"GAISEN"_s));
        userIdEdit->setText(basCommon::GetFieldText(rows, u"USERID"_s));
        questionnaireSiteEdit->setText(basCommon::GetFieldText(rows, u"ENQ_SITE"_s));
        returnAddressEdit->setText(basCommon::GetFieldText(rows, u"RETURN_URL"_s));
    }

    connect(okButton, &QPushButton::clicked, this, &frmSetenv::onOk);
}

void frmSetenv::onOk() {
    // The values go in the order the constructor reads them: GAISEN, USERID, ENQ_SITE, RETURN_URL.
    if (!basSqlSetenv::UpdateSetenv(*program::BaseConn, faxOutsideLineEdit->text(), userIdEdit->text(), questionnaireSiteEdit->text(),
                                    returnAddressEdit->text())) {
        // Closing as if saved would lose what was typed without a word.
        forms::msgBox(this, u"設定を保存できませんでした"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        // Returning keeps the dialog open with the typed values in place.
        return;
    }
    accept();
}
