#pragma once

#include "lm_dispatch/lm_dispatch_export.h"
#include "platform/mail/Credentials.h"

#include <QString>

#include <functional>

// Where the POP login of a mail run may go without TLS: this machine, and the hosts of the setting
// Settings/PlainPasswordHosts (host names parted by commas; none by default).
namespace poplogin {

inline const QString kPlainPasswordHosts = QStringLiteral("Settings/PlainPasswordHosts");

LM_DISPATCH_EXPORT mail::PlainPasswordPolicy plainPasswordPolicy();

// Tests: what counts as this machine, so that a peer on 127.0.0.1 can stand for a server elsewhere;
// empty gives the default back.
LM_DISPATCH_EXPORT void setLocalMachineTest(std::function<bool(const QString&)> isLocal);

}  // namespace poplogin
