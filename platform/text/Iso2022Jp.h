#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// ISO-2022-JP (RFC 1468), the charset of Japanese mail text: ASCII and JIS X 0208 only.
namespace text {

// Half-width katakana (U+FF61-U+FF9F) made full-width, a voiced or semi-voiced mark joined to the kana
// before it ("ｶﾞ" gives "ガ"); ISO-2022-JP has no half-width katakana.
QString toFullWidthKana(const QString& s);

// The text in ISO-2022-JP, half-width katakana made full-width first, ending in ASCII. The NEC special
// characters (①, ㈱) are written in row 13 (strict decoders refuse it); other characters outside JIS X 0208
// (髙, emoji) become '?'. Mail sends text that does not fit (below) in another charset instead.
QByteArray toIso2022Jp(const QString& s);
// True when every character (half-width katakana made full-width) has a form in ASCII or JIS X 0208 proper
// that a strict decoder reads back: not NEC's row 13, and nothing the converter would drop (zero-width
// characters, variation selectors).
bool fitsIso2022Jp(const QString& s);
// The text in ISO-2022-JP (as toIso2022Jp) when it fits (as fitsIso2022Jp), else nothing: one conversion
// for both.
std::optional<QByteArray> fittingIso2022Jp(const QString& s);

}  // namespace text
