#include "lumaro/frmSelectPrintData.h"

#include "lm_labelprint/lm_labelprint.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

frmSelectPrintData::frmSelectPrintData(int currentSelectNo, const QString& conStr, QWidget* parent)
    : SelectRangeDialog(u"印刷対象データ選択"_s, currentSelectNo, conStr, parent) {
    setObjectName(u"frmSelectPrintData"_s);
}

void frmSelectPrintData::onOk() {
    // A book or selection that cannot be read is reported, and the dialog closes as after printing.
    forms::runReported(this, [this] { Print().Show_lm_labelprint(conStr(), SQLWhere(), this); });
    accept();
}
