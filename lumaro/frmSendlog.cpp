/*
 * Shows the log rows of one send job in a modal dialog. OpenForm stores the job number before
 * LoadSendlog, which reads by it, and only then runs the window modally. LoadSendlog rebuilds the
 * columns on each call, reads the job's rows from the book connection, and uses DetailText to turn
 * each row's DETAIL_CODE into a message. Without a book connection the grid keeps its headers and
 * no rows.
 */
#include "lumaro/frmSendlog.h"

#include "addressbook/SendResultText.h"
#include "addressbook/basCommon.h"
#include "addressbook/basSqlSendlog.h"
#include "lumaro/GridRows.h"
#include "lumaro/ProgramState.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Maps the stored codes 0, 1 and 9 to the shown text; the retry column uses the same list, so a
// RETRYABLE of 1 shows as NG.
const QString kCodeList = u"#0;OK|#1;NG|#9;未実行"_s;

}  // namespace

frmSendlog::frmSendlog(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmSendlog"_s);
    setWindowTitle(u"送信結果の表示"_s);
    logGrid = makeJobListGrid(this, u"logGrid"_s);
    closeButton = forms::named(new QPushButton(u"閉じる(&Q)"_s, this), u"closeButton"_s);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logGrid);
    layout->addLayout(buttons);
    resize(800, 400);
}

// For example, "10025" gives the error text, "42" the status text, and "abc" or "" give an empty
// message.
QString frmSendlog::DetailText(const QString& detailCode) {
    if (detailCode.isEmpty()) return QString();
    bool number = false;
    const qlonglong code = detailCode.trimmed().toLongLong(&number);
    if (!number) return QString();
    // Formatting back from the number drops leading zeros, so "0042" looks up "42".
    const QString text = QString::number(code);
    return code < 10000 ? basCommon::SendStatusText(text) : basCommon::SendErrorText(text);
}

void frmSendlog::OpenForm(int SENDBOX_NO) {
    sendboxNo = SENDBOX_NO;
    LoadSendlog();
    forms::execModal(this);
}

void frmSendlog::LoadSendlog() {
    // Clearing the rows first keeps a reload from appending to the old list.
    logGrid->setRows(0);
    logGrid->setCols(6);
    logGrid->setHeaders({u"No"_s, u"送信先名"_s, u"送信先ｱﾄﾞﾚｽ(FAXNO)"_s, u"ｽﾃｰﾀｽ"_s, u"ﾘﾄﾗｲ"_s, u"ﾒｯｾｰｼﾞ"_s});
    const int widths[] = {100, 3000, 3000, 800, 800, 4000};
    for (int c = 0; c < 6; ++c) logGrid->setColWidth(c, widths[c]);
    // The hidden column carries SENDBOX_NO for each row.
    logGrid->setColHidden(0, true);
    logGrid->setColComboList(3, kCodeList);
    logGrid->setColComboList(4, kCodeList);
    logGrid->setColEditable(3, false);
    logGrid->setColEditable(4, false);
    if (!program::AddrConn) return;

    db::Recordset rows;
    basSqlSendlog::OpenSendlog(*program::AddrConn, rows, sendboxNo);
    for (; !rows.eof(); rows.moveNext()) {
        auto text = [&rows](const QString& column) { return basCommon::GetFieldText(rows, column); };
        appendGridRow(*logGrid, {text(u"SENDBOX_NO"_s), text(u"TO_NAME"_s), text(u"TO_ADDRESS"_s), text(u"STATUS"_s),
                                 text(u"RETRYABLE"_s), DetailText(text(u"DETAIL_CODE"_s))});
    }
}
