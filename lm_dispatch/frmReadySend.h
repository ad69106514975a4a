#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QDialog>
#include <QString>

class QProgressBar;
namespace forms {
class OneShotTimer;
}

// What a job to prepare is made of: the arguments of exec.
struct SendJob {
    QString method;        // SendType "M", "F" or "P"
    int content_no = 0;
    int account_no = 0;
    int cond_no = 0;       // 0 = all addresses
    QString subject;
    QString use_content;
    int select_mode = 0;   // 0 all, 1 unmarked, 2 marked
    QString address_type;  // FIELD_ID of the destination column; "" for print
};

// The preparation of a job: counts the targets on AddrConn, then, 3000 ms later, writes the SENDBOX row
// and one SENDLOG row per target address (status '9', retry '0', no code) in one transaction, with a
// progress bar. Accepted once the job is written; rejected when it found no target (call prepare()
// first: it is then never shown), was closed before writing, or failed (the failure is shown and no
// row of the job stays). The job's values are the window's properties (method, content_no …).
class LM_DISPATCH_EXPORT frmReadySend : public QDialog, public SendJob {
    Q_OBJECT
public:
    explicit frmReadySend(const SendJob& job = {}, QWidget* parent = nullptr);

    int new_sendbox_no = 0;  // out: the job written

    // Counts the targets and starts the timer; false when there is none. Failures pass on as db::Error.
    bool prepare();
    void reject() override;

    QProgressBar* progressBar;
    forms::OneShotTimer* writeTimer;

private:
    void writeJob();
    int writeLogRowsAtOnce(int sendboxNo);
    int writeLogRows(int sendboxNo);
    void showProgress(int written);
    bool writing_ = false;
};
