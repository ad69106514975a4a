#include "platform/text/Cp932.h"

#include "platform/text/IcuConverter.h"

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

}  // namespace

QByteArray toCp932(const QString& s) { return icu::encode(kCp932, s, icu::Missing::Substitute); }

QByteArray toCp932Html(const QString& s) { return icu::encode(kCp932, s, icu::Missing::CharRef); }

bool fitsCp932(const QString& s) {
    bool complete = false;
    icu::encode(kCp932, s, icu::Missing::Stop, &complete);
    return complete;
}

QString fromCp932(const QByteArray& bytes) { return decode(bytes, false).value_or(QString()); }

std::optional<QString> decodeCp932(const QByteArray& bytes) { return decode(bytes, true); }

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
