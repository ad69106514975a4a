#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Windows Shift-JIS (code page 932, ICU "windows-31j"): the encoding of the system's files.
namespace text {

// Characters that CP932 cannot hold become '?'.
QByteArray toCp932(const QString& s);
// The same from UTF-8, without a pass through UTF-16 (an invalid sequence, too, becomes '?').
QByteArray utf8ToCp932(QByteArrayView utf8);
// For HTML: characters that CP932 cannot hold become numeric character references ("&#128512;"), which
// mail programs show as the character itself.
QByteArray toCp932Html(const QString& s);
// Invalid byte sequences become U+FFFD.
QString fromCp932(const QByteArray& bytes);
// The text of bytes that are CP932 throughout; nullopt when any sequence is invalid or unassigned
// (a file in another encoding), so that nothing is replaced silently. ASCII bytes are themselves (also
// 0x1A, 0x1C and 0x7F, which ICU's converter swaps); the rest decodes as ICU decodes it, from a table made
// from ICU when the library is built, so that a large file costs about a table look-up per byte.
std::optional<QString> decodeCp932(QByteArrayView bytes);

// Decodes n bytes of CP932 into out, which has room for n units: the number of units made, or -1 at a
// sequence that is not CP932 (as decodeCp932 refuses). Units past those made, within the n, may be written
// too (ASCII is widened several bytes at a time). For a reader that decodes into its own buffer.
qsizetype decodeCp932To(const char* bytes, qsizetype n, char16_t* out);

// The table decodeCp932 works from, for a reader that checks or decodes a large file piece by piece:
// what each byte is, and what each lead byte makes with the byte after it. Made from ICU when the library
// is built, so that using it costs nothing at start.
class Cp932DecodeTable {
public:
    static constexpr char16_t kInvalid = 0xFFFF;  // no character of CP932 (U+FFFF is none either)
    static constexpr char16_t kLead = 0xFFFE;     // a lead byte: its pair decides

    static const Cp932DecodeTable& instance();
    char16_t single(unsigned char b) const { return single_[b]; }
    char16_t pair(unsigned char lead, unsigned char trail) const { return pairs_[size_t(rowOf_[lead]) << 8 | trail]; }

private:
    constexpr Cp932DecodeTable(const char16_t* single, const unsigned char* rowOf, const char16_t* pairs)
        : single_(single), rowOf_(rowOf), pairs_(pairs) {}
    const char16_t* single_;      // ASCII as itself
    const unsigned char* rowOf_;  // each byte's row of pairs; row 0, of a byte that leads none, all kInvalid
    const char16_t* pairs_;
};

// True when every character of s has a CP932 form.
bool fitsCp932(const QString& s);
// The place in s of the first character that CP932 lacks (one that toCp932 writes as '?'; a surrogate
// pair counts at its first half), or -1 when it has every one. From a table made once from ICU, so that
// each value of a large file can be checked for about a look-up per character.
qsizetype firstMissingCp932(QStringView s);
// The same for UTF-8: the byte where the first such character (or an invalid sequence) starts, or -1.
qsizetype firstMissingCp932Utf8(QByteArrayView utf8);

// The length of s in Shift-JIS bytes: ASCII and half-width katakana count 1, everything else 2.
// This is how the system measures text against byte-sized limits and caret positions.
qsizetype sjisByteLength(const QString& s);

}  // namespace text
