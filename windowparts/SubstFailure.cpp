/*
 * Shows a missing SEQNO row as a plain message box in its own words, and hands any other
 * std::exception to the platform's failure report.
 */
#include "windowparts/SubstFailure.h"

#include "addressbook/SeqNo.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"

namespace substedit {

void reportFailure(QWidget* parent, const std::exception& e) {
    if (const auto* missing = dynamic_cast<const seqno::MissingRow*>(&e))
        forms::msgBox(parent, missing->message());
    else
        forms::reportFailure(parent, e);
}

void runReported(QWidget* parent, const std::function<void()>& work) {
    forms::runReported(parent, [&] {
        try {
            work();
        } catch (const seqno::MissingRow& e) {
            reportFailure(parent, e);
        }
    });
}

}  // namespace substedit
