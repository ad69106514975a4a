#include "Cp932.h"

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>

namespace text {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter() {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no windows-31j converter");
    return c;
}

const UChar* utf16(const QString& s) { return reinterpret_cast<const UChar*>(s.utf16()); }

enum class Missing { Substitute, Stop, CharRef };

QByteArray encode(const QString& s, Missing missing, bool* complete) {
    Converter c = openConverter();
    UErrorCode status = U_ZERO_ERROR;
    if (missing == Missing::CharRef) {
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr, nullptr, &status);
    } else if (missing == Missing::Stop) {
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        ucnv_setSubstChars(c.get(), "?", 1, &status);
    }
    const auto length = static_cast<int32_t>(s.size());
    // A reference takes up to 10 bytes for one character.
    const int32_t perChar = missing == Missing::CharRef ? 10 : 2;
    QByteArray out(static_cast<qsizetype>(UCNV_GET_MAX_BYTES_FOR_STRING(length, perChar)), Qt::Uninitialized);
    const int32_t written =
        ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), utf16(s), length, &status);
    if (complete) *complete = U_SUCCESS(status);
    out.resize(U_SUCCESS(status) ? written : 0);
    return out;
}

std::optional<QString> decode(const QByteArray& bytes, bool stopOnInvalid) {
    Converter c = openConverter();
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

QByteArray toCp932(const QString& s) { return encode(s, Missing::Substitute, nullptr); }

QByteArray toCp932Html(const QString& s) { return encode(s, Missing::CharRef, nullptr); }

bool fitsCp932(const QString& s) {
    bool complete = false;
    encode(s, Missing::Stop, &complete);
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
