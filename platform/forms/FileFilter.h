#pragma once

#include <QString>

namespace forms {

// A filter the program writes as "description|patterns|description|patterns" (patterns separated by
// ';') in QFileDialog's form "description (patterns);;...". Qt reads the patterns from a filter's last
// parentheses, space separated. "*.*" becomes "*": on Windows it also matches names without a dot.
QString qtFileFilter(const QString& vbFilter);

}  // namespace forms
