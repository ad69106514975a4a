#pragma once

#include <QString>

class QLineEdit;

namespace forms {

// Characters as the database counts them: a pair of UTF-16 halves is one.
qsizetype characterCount(const QString& text);

// The box holds at most `characters` characters, counted as characterCount counts them (QLineEdit's own
// maxLength counts UTF-16 halves). Typing or pasting past it keeps what fits, never half a pair, as a
// box keeps the first part of a paste too long for it; a text set by the program is cut the same way.
// 0 or less: no limit.
void limitLength(QLineEdit* box, int characters);
// The limit limitLength gave the box; 0 when it has none.
int lengthLimit(const QLineEdit* box);

}  // namespace forms
