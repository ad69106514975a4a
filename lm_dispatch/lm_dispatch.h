#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

// The sending engine. Set up and open Connect first (SetBaseConnectionString, SetConnectionString,
// OpenDb); then Mail, Fax or Print send a new job (exec) or the rows of a job still to be sent (retry);
// CloseDb at the end. The connections belong to the library and serve every object of these classes.
// exec and retry return when every window they opened has closed.

class LM_DISPATCH_EXPORT Connect {
public:
    void SetConnectionString(const QString& val);      // the book
    void SetBaseConnectionString(const QString& val);  // base.mdb
    // Opens both (a second call opens new ones); false when either fails, the book's first.
    bool OpenDb();
    // Closes both; false when they were not open.
    bool CloseDb();
};

// exec: prepares the job (one SENDBOX row, one SENDLOG row per target address, all or nothing) for the
// addresses of the condition set cond_no (0 = all) and mark mode select_mode (0 all, 1 unmarked,
// 2 marked), then shows the sending window for it. False when there is no target, the preparation
// was closed or failed (the failure is shown), or the library's connections are not open.
// address_type: the FIELD_ID of the destination column (MAIL1…MAIL3, FAX1…FAX3).
// retry: shows the sending window for the job's rows still to be sent; false when not connected.
class LM_DISPATCH_EXPORT Mail {
public:
    bool exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
              int select_mode, const QString& address_type);
    bool retry(int sendbox_no);
};

class LM_DISPATCH_EXPORT Fax {
public:
    bool exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
              int select_mode, const QString& address_type);
    bool retry(int sendbox_no);
};

// Print jobs have no destination column.
class LM_DISPATCH_EXPORT Print {
public:
    bool exec(int content_no, int account_no, int cond_no, const QString& title, const QString& use_content,
              int select_mode);
    bool retry(int sendbox_no);
};
