#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

class WordRoutines;

// The content library's word processor routines: its word processor, the window keywords are typed into,
// and the document the Word tool window saves or discards.
LM_CONTENTEDIT_EXPORT WordRoutines& WordAutomation();
