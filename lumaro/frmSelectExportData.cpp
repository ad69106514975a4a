#include "lumaro/frmSelectExportData.h"

#include "lm_dataxfer/lm_dataxfer.h"
#include "platform/forms/ReportFailure.h"

using namespace Qt::StringLiterals;

frmSelectExportData::frmSelectExportData(Mio& transfer, int currentSelectNo, const QString& conStr,
                                         const QString& basConStr, QWidget* parent)
    : SelectRangeDialog(u"エクスポート対象データ選択"_s, currentSelectNo, conStr, parent), transfer_(transfer),
      basConStr_(basConStr) {
    setObjectName(u"frmSelectExportData"_s);
}

void frmSelectExportData::onOk() {
    // The export's windows appear without this dialog.
    hide();
    // The range goes as its condition set and mark mode: the export builds its own bound statement.
    forms::runReported(this, [this] { transfer_.Data_Export(conStr(), basConStr_, condNo(), selectMode()); });
    accept();
}
