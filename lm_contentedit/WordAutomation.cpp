#include "lm_contentedit/WordAutomation.h"

#include "platform/document/WordRoutines.h"

using namespace Qt::StringLiterals;

WordRoutines& WordAutomation() {
    // Never destroyed: at the program's end the word processor's objects may no longer be released.
    static WordRoutines& routines = *new WordRoutines(u" is running."_s);
    return routines;
}
