#pragma once

#include <QString>

namespace print {

class PageSource;

// Qt's PDF writer maps glyphs back to text only for characters of 16 bits, so characters beyond them
// (𠮷, 😀) are drawn but lost to search and copy. This draws the source once more to learn which
// characters each font's glyphs stand for, in the order the writer numbered them, and adds the missing
// ones to each font's text map as an update appended to the file. A font whose numbering cannot be told
// for certain (the recount disagrees with what the writer mapped itself) is left as it was.
// False with the reason only when the file could not be read or written.
bool addCharactersBeyond16Bits(const PageSource& source, const QString& pdfPath, QString* error = nullptr);

}  // namespace print
