#pragma once

#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

#include <functional>

// The sending window of each kind, shown modally for one job; each returns when its window has closed.
// The mail run (frmExecutingMail), the fax run (frmExecutingFax) and the print run (frmExecutingPrint) fill
// these entries.
namespace sendingwindows {

void showMail(int new_sendbox_no);
void showFax(int new_sendbox_no);
void showPrint(int new_sendbox_no);

// Tests: while set, the entries call it instead, with the job's SendType ("M", "F", "P").
LM_DISPATCH_EXPORT void setRunner(std::function<void(const QString& method, int sendboxNo)> runner);

}  // namespace sendingwindows
