#include "platform/text/Cp932.h"

#include "platform/text/IcuConverter.h"

#include "platform/text/Cp932Table.inc"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {
namespace {

constexpr const char* kCp932 = "windows-31j";

// Which characters of the Basic Multilingual Plane the encoder writes as themselves, as ICU says one by
// one. Beyond it (surrogates) CP932 has nothing.
class EncodeTable {
public:
    static const EncodeTable& instance() {
        static const EncodeTable t;
        return t;
    }
    bool has(char16_t u) const { return (bits_[u >> 6] >> (u & 63)) & 1; }

private:
    EncodeTable() {
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF) continue;
            bool complete = false;
            icu::encode(kCp932, QString(QChar(char16_t(u))), icu::Missing::Stop, &complete);
            if (complete) bits_[u >> 6] |= quint64(1) << (u & 63);
        }
    }
    std::array<quint64, 0x10000 / 64> bits_{};
};

}  // namespace

const Cp932DecodeTable& Cp932DecodeTable::instance() {
    static constexpr Cp932DecodeTable t(kCp932Single, kCp932RowOf, kCp932Pairs);
    return t;
}

// ICU replaces invalid sequences with U+FFFD.
QString fromCp932(const QByteArray& bytes) {
    icu::Converter c = icu::open(kCp932);
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(bytes.size());
    QString out(bytes.size() + 1, Qt::Uninitialized);
    const int32_t written = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()),
                                          static_cast<int32_t>(out.size()), bytes.constData(), length, &status);
    if (U_FAILURE(status)) return {};
    out.resize(written);
    return out;
}

QByteArray toCp932(const QString& s) { return icu::encode(kCp932, s, icu::Missing::Substitute); }

QByteArray utf8ToCp932(QByteArrayView utf8) { return icu::encodeUtf8(kCp932, utf8); }

QByteArray toCp932Html(const QString& s) { return icu::encode(kCp932, s, icu::Missing::CharRef); }

bool fitsCp932(const QString& s) {
    bool complete = false;
    icu::encode(kCp932, s, icu::Missing::Stop, &complete);
    return complete;
}

qsizetype firstMissingCp932(QStringView s) {
    const auto* p = reinterpret_cast<const char16_t*>(s.utf16());
    const EncodeTable* table = nullptr;  // made on the first character beyond ASCII
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (p[i] < 0x80) continue;  // ASCII, most of a list
        if (!table) table = &EncodeTable::instance();
        if (!table->has(p[i])) return i;
    }
    return -1;
}

qsizetype firstMissingCp932Utf8(QByteArrayView utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    const EncodeTable* table = nullptr;
    for (qsizetype i = 0; i < n;) {
        if (i + 8 <= n) {  // ASCII, most of a list, eight bytes at a time
            quint64 v;
            std::memcpy(&v, p + i, 8);
            if (!(v & 0x8080808080808080u)) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (!table) table = &EncodeTable::instance();
        // Two or three bytes make a character of the Basic Multilingual Plane; four, one beyond it (none
        // in CP932); anything else is no UTF-8.
        qsizetype length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : 0;
        if (length == 0 || i + length > n) return i;
        char32_t u = b & (length == 2 ? 0x1F : 0x0F);
        for (qsizetype k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            u = u << 6 | (p[i + k] & 0x3F);
        }
        if (u < 0x800 && length == 3) return i;  // overlong
        if (u >= 0xD800 && u <= 0xDFFF) return i;
        if (!table->has(char16_t(u))) return i;
        i += length;
    }
    return -1;
}

namespace {

constexpr bool asciiIsItself() {
    for (unsigned b = 0; b < 0x80; ++b)
        if (kCp932Single[b] != b) return false;
    return true;
}
static_assert(asciiIsItself(), "the ASCII fast path widens bytes below 0x80 as they are");

}  // namespace

qsizetype decodeCp932To(const char* bytes, qsizetype n, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0, w = 0;
    while (i < n) {
#if defined(__SSE2__)
        // A run of ASCII, most of a list, is widened eight bytes at a time (out has room for eight, as
        // w <= i), as far as its first byte beyond ASCII; other characters one by one.
        if (p[i] < 0x80 && i + 8 <= n) {
            quint64 v;
            std::memcpy(&v, p + i, 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + w),
                             _mm_unpacklo_epi8(_mm_cvtsi64_si128(qint64(v)), _mm_setzero_si128()));
            const quint64 high = v & 0x8080808080808080u;
            const int ascii = high ? std::countr_zero(high) / 8 : 8;
            i += ascii;
            w += ascii;
            continue;
        }
#endif
        char16_t c = kCp932Single[p[i]];
        if (c >= Cp932DecodeTable::kLead) {  // a lead byte, or no character
            if (c == Cp932DecodeTable::kInvalid || i + 1 >= n) return -1;
            c = kCp932Pairs[size_t(kCp932RowOf[p[i]]) << 8 | p[i + 1]];
            if (c == Cp932DecodeTable::kInvalid) return -1;
            ++i;
        }
        out[w++] = c;
        ++i;
    }
    return w;
}

std::optional<QString> decodeCp932(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    const qsizetype w = decodeCp932To(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(out.data()));
    if (w < 0) return std::nullopt;
    out.truncate(w);
    return out;
}

qsizetype sjisByteLength(const QString& s) {
    qsizetype n = 0;
    for (QChar ch : s) {
        if (ch.isLowSurrogate()) continue;  // a pair counts once, as its high half
        const char16_t u = ch.unicode();
        n += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return n;
}

}  // namespace text
