#pragma once

#include "lumaro/SelectRangeDialog.h"

// "印刷対象データ選択": which addresses the cards take; OK hands that range to the card printing, which
// opens over this dialog.
class frmSelectPrintData : public SelectRangeDialog {
    Q_OBJECT
public:
    frmSelectPrintData(int currentSelectNo, const QString& conStr, QWidget* parent = nullptr);

protected:
    void onOk() override;
};
