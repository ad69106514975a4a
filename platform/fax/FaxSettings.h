#pragma once
// Which fax program the program uses, from the per-user settings (group "Settings" of "Lumaro"):
//   FaxHost, FaxPort (4559), FaxUser (the login name)   a HylaFAX server; used when FaxHost is set
//   FaxFolder, FaxFolderResults (0; 1: wait for fax-<n>.done / .failed)   else a fax folder
//   FaxResultTimeout (minutes, 60)   how long a run waits for outcomes that do not come

#include "platform/fax/FaxProgram.h"

#include <functional>
#include <memory>

namespace fax {

// The configured fax program, not yet opened; none when neither a server nor a folder is set (notSetUp
// then says what to set).
std::unique_ptr<FaxProgram> configuredProgram(QString* notSetUp);
// Minutes without any outcome after which a run stops waiting (at least 1).
int resultTimeoutMinutes();

// Tests: while set, configuredProgram() hands out the factory's programs (an empty factory restores the
// settings). A factory returning none stands for "nothing set up".
void setProgramFactory(std::function<std::unique_ptr<FaxProgram>()> factory);

}  // namespace fax
