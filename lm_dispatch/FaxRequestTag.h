#pragma once

#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

// The tag a fax request's job carries (fax::Recipient::tag): what only that request has, made from the name
// of its hand-over (faxlines::NewHandOver) and hashed to a short printable text of letters and digits. It is
// recorded with the request (faxlines::Record), so the copies of its book ask after it by the same tag, and a
// line that numbers a later request (of this book or another) as it numbered this one never lends it this
// one's outcome.
LM_DISPATCH_EXPORT QString FaxRequestTag(const QString& handOver);

// The tag requests recorded without one of their own went out with: the job's key without the book's path,
// the address and the number it goes to. Derived again when such a request is asked after.
LM_DISPATCH_EXPORT QString UnnamedFaxRequestTag(const faxlines::Job& job, int addressNo, const QString& faxNumber);
