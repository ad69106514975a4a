#pragma once

#include "platform/forms/ReportFailure.h"

namespace condedit {

using forms::reportFailure;

}  // namespace condedit
