#include "platform/text/HtmlText.h"

using namespace Qt::StringLiterals;

namespace text {

QString htmlEscaped(const QString& plain) {
    // Qt leaves the apostrophe, which closes a single-quoted attribute.
    return plain.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

}  // namespace text
