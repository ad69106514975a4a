#pragma once

#include <QString>

// The page as the editor writes it, and back. The document keeps a multimedia object as a picture whose
// name starts with kMediaPrefix; the page has an <embed> there. Keywords ("{{name}}") stand as written,
// in the text and in the objects' src attributes.
namespace pagehtml {

inline constexpr QStringView kMediaPrefix = u"webloom-media:";

// The page from the document's HTML: Shift_JIS declared, multimedia objects as <embed>, and, when an
// address is given, the questionnaire form that posts to it.
QString fromDocument(const QString& documentHtml, const QString& questionnaireAddress);

// The document's HTML from a page: multimedia objects back as their pictures, the questionnaire form left
// out (it is written anew from the address).
QString toDocument(const QString& pageHtml);

}  // namespace pagehtml
