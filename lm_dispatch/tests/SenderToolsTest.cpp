#include "basSenderTools.h"
