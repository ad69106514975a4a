#pragma once

#include "lm_dispatch/FaxLines.h"
#include "lm_dispatch/lm_dispatch_export.h"

#include <QString>

// The tag a fax request's job carries (fax::Recipient::tag): what only that request has and every copy of
// its book shares (the job's key without the book's path, the address and the number it goes to), hashed
// to a short printable text. Derived again when the request is asked after, so nothing more is stored.
LM_DISPATCH_EXPORT QString FaxRequestTag(const faxlines::Job& job, int addressNo, const QString& faxNumber);
