// Before any test runs, CUPS clients of this program are pointed away from the machine's server, also when
// the program is started by hand rather than by CTest.
#include "platform/print/testing/PrivateCups.h"

namespace {
const bool isolated = (print::testing::isolateFromSystemCups(), true);
}
