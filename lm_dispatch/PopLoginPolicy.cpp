/*
 * Builds the POP plain-password policy from the PlainPasswordHosts setting; setLocalMachineTest
 * stores a hook in a shared static that later policies use as their local-machine test.
 */
#include "lm_dispatch/PopLoginPolicy.h"

#include "platform/forms/Settings.h"

using namespace Qt::StringLiterals;

namespace poplogin {
namespace {

std::function<bool(const QString&)>& localMachineTest() {
    static std::function<bool(const QString&)> isLocal;
    return isLocal;
}

}  // namespace

mail::PlainPasswordPolicy plainPasswordPolicy() {
    mail::PlainPasswordPolicy policy;
    policy.hosts = forms::getSettingList(u"Lumaro"_s, u"Settings"_s, u"PlainPasswordHosts"_s);
    policy.source = kPlainPasswordHosts;
    // An empty hook leaves the policy's own isLocal in place.
    if (localMachineTest()) policy.isLocal = localMachineTest();
    return policy;
}

void setLocalMachineTest(std::function<bool(const QString&)> isLocal) { localMachineTest() = std::move(isLocal); }

}  // namespace poplogin
