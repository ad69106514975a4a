#pragma once

#include <QString>

// "はい" or "いいえ": a yes/no field's value in words, as the program shows it where a tick box cannot show
// (the book's print, the previews' address lists).
QString YesNoText(bool value);
