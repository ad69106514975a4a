/*
 * Tells a source's kind by plain substring search of its path, and spots names made up for columns
 * without a heading.
 */
#include "platform/sources/SourceKind.h"

namespace sources {

Kind kindOf(const QString& path) {
    const QString upper = path.toUpper();
    if (upper.contains(u".XLS")) return Kind::Workbook;
    if (upper.contains(u".CSV")) return Kind::Csv;
    if (upper.contains(u".TXT")) return Kind::Text;
    return Kind::None;
}

bool isGeneratedName(const QString& name, int position) {
    // For position 3, "F3" counts as made up but "F03" does not.
    return name.isEmpty() || name.startsWith(u"NoName") || name == u'F' + QString::number(position);
}

}  // namespace sources
