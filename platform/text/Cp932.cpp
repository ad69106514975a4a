#include "platform/text/Cp932.h"

#include "platform/text/IcuConverter.h"

#include <array>
#include <vector>

namespace text {
namespace {

constexpr const char* kCp932 = "windows-31j";

std::optional<QString> decode(const QByteArray& bytes, bool stopOnInvalid) {
    icu::Converter c = icu::open(kCp932);
    UErrorCode status = U_ZERO_ERROR;
    if (stopOnInvalid) ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const auto length = static_cast<int32_t>(bytes.size());
    QString out(bytes.size() + 1, Qt::Uninitialized);
    const int32_t written = ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(out.data()),
                                          static_cast<int32_t>(out.size()), bytes.constData(), length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(written);
    return out;
}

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

// What ICU makes of every byte and byte pair, tabled once: a large file then decodes a byte at a time
// with no converter call, and exactly as ICU (with its stop callback) would.
const Cp932DecodeTable& Cp932DecodeTable::instance() {
    static const Cp932DecodeTable t;
    return t;
}

Cp932DecodeTable::Cp932DecodeTable() : pairs_(size_t(1) << 16, kInvalid) {
    for (int b = 0; b < 256; ++b) {
        const char one[1] = {char(b)};
        const std::optional<QString> s = decode(QByteArray::fromRawData(one, 1), true);
        if (s && s->size() == 1) {
            single_[size_t(b)] = s->at(0).unicode();
            continue;
        }
        single_[size_t(b)] = kInvalid;
        bool lead = false;
        for (int t = 0; t < 256; ++t) {
            const char two[2] = {char(b), char(t)};
            const std::optional<QString> p = decode(QByteArray::fromRawData(two, 2), true);
            if (p && p->size() == 1) {
                pairs_[size_t(b) << 8 | size_t(t)] = p->at(0).unicode();
                lead = true;
            }
        }
        if (lead) single_[size_t(b)] = kLead;
    }
}

QByteArray toCp932(const QString& s) { return icu::encode(kCp932, s, icu::Missing::Substitute); }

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

QString fromCp932(const QByteArray& bytes) { return decode(bytes, false).value_or(QString()); }

std::optional<QString> decodeCp932(QByteArrayView bytes) {
    const Cp932DecodeTable& table = Cp932DecodeTable::instance();
    QString out(bytes.size(), Qt::Uninitialized);
    auto* o = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {  // ASCII, most of a list, is itself
            o[w++] = char16_t(b);
            ++i;
            continue;
        }
        char16_t c = table.single(b);
        if (c == Cp932DecodeTable::kLead) {
            if (i + 1 >= n) return std::nullopt;
            c = table.pair(b, p[i + 1]);
            ++i;
        }
        if (c == Cp932DecodeTable::kInvalid) return std::nullopt;
        o[w++] = c;
        ++i;
    }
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
