#pragma once

#include "platform/mail/MailError.h"

#include <QString>

namespace mail {

// The sender address a message goes out with: one local@domain, checked as recipients are (so never a
// list such as "a@b.jp,c@d.jp"). Throws Error(12021) whose description names the address and says what
// is wanted, for a message box.
void checkSenderAddress(const QString& address);

}  // namespace mail
