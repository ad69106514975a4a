#pragma once

#include "ReportFailure.h"

namespace condedit {

using forms::reportFailure;

}  // namespace condedit
