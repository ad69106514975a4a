/*
 * Turns a flag into the program's yes or no word.
 */
#include "addressbook/YesNoText.h"

using namespace Qt::StringLiterals;

QString YesNoText(bool value) { return value ? u"はい"_s : u"いいえ"_s; }
