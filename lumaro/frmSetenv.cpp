#include "frmSetenv.h"

#include "ButtonRow.h"
#include "Connection.h"
#include "MessageBox.h"
#include "Module1.h"
#include "basCommon.h"
#include "basSqlSetenv.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QLineEdit* box(QWidget* parent, const QString& name) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

frmSetenv::frmSetenv(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSetenv"_s);
    setWindowTitle(u"環境設定"_s);
    TextUserid = box(this, u"TextUserid"_s);
    TextEnqSite = box(this, u"TextEnqSite"_s);
    TextReturnAddress = box(this, u"TextReturnAddress"_s);
    TextGaisen = box(this, u"TextGaisen"_s);
    TextGaisen->setMaximumWidth(120);
    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    CommandOk = buttons.ok;
    CommandCancel = buttons.cancel;

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(u"■アンケート収集サイト情報"_s, this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(u"ユーザＩＤ"_s, this), 1, 0);
    grid->addWidget(TextUserid, 1, 1);
    grid->addWidget(new QLabel(u"ｱﾝｹｰﾄｻｲﾄｱﾄﾞﾚｽ"_s, this), 2, 0);
    grid->addWidget(TextEnqSite, 2, 1);
    grid->addWidget(new QLabel(u"回答後URL"_s, this), 3, 0);
    grid->addWidget(TextReturnAddress, 3, 1);
    grid->addWidget(new QLabel(u"■ＦＡＸ関連設定"_s, this), 4, 0, 1, 2);
    grid->addWidget(new QLabel(u"FAX外線切替番号"_s, this), 5, 0);
    grid->addWidget(TextGaisen, 5, 1, Qt::AlignLeft);
    grid->addLayout(buttons.row, 6, 0, 1, 2);
    setMinimumWidth(420);

    db::Recordset rows;
    if (basSqlSetenv::OpenSetenv(*Module1::BaseConn, rows) && !rows.eof()) {
        TextGaisen->setText(basCommon::GetFieldText(rows, u"GAISEN"_s));
        TextUserid->setText(basCommon::GetFieldText(rows, u"USERID"_s));
        TextEnqSite->setText(basCommon::GetFieldText(rows, u"ENQ_SITE"_s));
        TextReturnAddress->setText(basCommon::GetFieldText(rows, u"RETURN_URL"_s));
    }

    connect(CommandOk, &QPushButton::clicked, this, &frmSetenv::ok);
}

void frmSetenv::ok() {
    if (!basSqlSetenv::UpdateSetenv(*Module1::BaseConn, TextGaisen->text(), TextUserid->text(), TextEnqSite->text(),
                                    TextReturnAddress->text())) {
        // Closing as if saved would lose what was typed without a word.
        forms::msgBox(this, u"設定を保存できませんでした"_s, forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    accept();
}
