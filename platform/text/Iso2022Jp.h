#pragma once

#include <QByteArray>
#include <QString>

// ISO-2022-JP (RFC 1468), the charset of Japanese mail text: ASCII and JIS X 0208 only.
namespace text {

// Half-width katakana (U+FF61-U+FF9F) made full-width, a voiced or semi-voiced mark joined to the kana
// before it ("ｶﾞ" gives "ガ"); ISO-2022-JP has no half-width katakana.
QString toFullWidthKana(const QString& s);

// The text in ISO-2022-JP, half-width katakana made full-width first, ending in ASCII. The NEC special
// characters (①, ㈱) are written in row 13 as Japanese mail programs read them (strict decoders do not);
// other characters outside JIS X 0208 (髙, emoji) become '?'.
QByteArray toIso2022Jp(const QString& s);
// True when every character (half-width katakana made full-width) has an ISO-2022-JP form.
bool fitsIso2022Jp(const QString& s);

}  // namespace text
