#include "platform/text/HtmlText.h"

#include "platform/text/IcuConverter.h"

#include <QStringDecoder>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace text {

QString htmlEscaped(const QString& plain) {
    // Qt leaves the apostrophe, which closes a single-quoted attribute.
    return plain.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

QByteArray htmlInDeclaredCharset(const QString& html) {
    QByteArray utf8 = html.toUtf8();
    // The declaration is ASCII: found in the UTF-8 form as the viewer finds it in the file.
    const QStringDecoder declared = QStringDecoder::decoderForHtml(utf8);
    const char* name = declared.isValid() ? declared.name() : nullptr;
    if (!name || qstricmp(name, "UTF-8") == 0) return utf8;
    try {
        return icu::encode(name, html, icu::Missing::CharRef);
    } catch (const std::runtime_error&) {
        return utf8;  // a charset Qt knows but ICU does not: the viewer falls back to UTF-8 as well
    }
}

}  // namespace text
