#include "lm_contentedit/WordAutomation.h"

#include "windowparts/WordRoutines.h"

using namespace Qt::StringLiterals;

WordRoutines& WordAutomation() {
    static WordRoutines routines(u" is running."_s);
    return routines;
}
