#include "lumaro/frmSelectExportData.h"

#include "lm_dataxfer/lm_dataxfer.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

frmSelectExportData::frmSelectExportData(int currentSelectNo, const QString& conStr, const QString& basConStr,
                                         QWidget* parent)
    : SelectRangeDialog(u"エクスポート対象データ選択"_s, currentSelectNo, conStr, parent), basConStr_(basConStr) {
    setObjectName(u"frmSelectExportData"_s);
}

void frmSelectExportData::onOk() {
    // The export's windows appear without this dialog.
    hide();
    // The range goes as its condition set and mark mode: the export builds its own bound statement.
    forms::runReported(this, [this] { Mio().Data_Export(conStr(), basConStr_, condNo(), selectMode()); });
    accept();
}
