#include "MailFixture.h"
