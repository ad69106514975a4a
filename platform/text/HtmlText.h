#pragma once

#include <QByteArray>
#include <QString>

namespace text {

// Plain text made safe to stand in HTML, between tags or inside a quoted attribute: & < > " and '
// written as entities, everything else as it is.
QString htmlEscaped(const QString& plain);

// A page as the bytes of a file a viewer reads it from: in the charset the page declares (<meta charset>
// or the http-equiv Content-Type, found as Qt's viewers find it), a character that charset lacks as a
// numeric character reference; in UTF-8 when it declares none, or one that is not known. So the viewer
// shows the text as written, whatever the page declares.
QByteArray htmlInDeclaredCharset(const QString& html);

}  // namespace text
