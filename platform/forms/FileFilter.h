#pragma once

#include <QString>

namespace forms {

// A filter the program writes as "description|patterns|description|patterns" (patterns separated by
// ';') in QFileDialog's form "description (patterns);;...". Qt reads the patterns from a filter's last
// parentheses, space separated. "*.*" becomes "*": on Windows it also matches names without a dot.
QString qtFileFilter(const QString& vbFilter);

// A name typed into a save dialog without the chosen filter's extension gets it: the path with ".ext" of
// the filter's first "*.ext" pattern added, unless its name matches one of the filter's patterns already.
// qtFilter is one filter in Qt's form ("Lumaro (*.lmdb)"); a filter of "*" adds nothing.
QString withFilterExtension(const QString& path, const QString& qtFilter);

}  // namespace forms
