#pragma once

#include "lumaro/SelectRangeDialog.h"

class Mio;

// "エクスポート対象データ選択": which addresses the export takes; OK hides the dialog and hands that range
// (condition set and mark mode) to the transfer library's export.
class frmSelectExportData : public SelectRangeDialog {
    Q_OBJECT
public:
    // transfer: the main window's, whose session the export uses.
    frmSelectExportData(Mio& transfer, int currentSelectNo, const QString& conStr, const QString& basConStr,
                        QWidget* parent = nullptr);

protected:
    void onOk() override;

private:
    Mio& transfer_;
    QString basConStr_;
};
