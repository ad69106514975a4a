/*
 * Opens ICU converters by name and uses them to turn UTF-16 or UTF-8 text into a charset's bytes.
 * Each thread keeps one converter per name and resets it before handing it out. Each encode call
 * sets its own handling of missing characters, so an earlier call's choice does not carry over.
 * Output is sized for the worst case up front, and a failed conversion gives an empty array.
 */
#include "platform/text/IcuConverter.h"

#include <algorithm>
#include <stdexcept>
#include <map>
#include <string>
#include <string_view>

namespace text::icu {

Converter open(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no converter ") + name);
    return c;
}

namespace {

// Opening a converter costs more than converting a message with it: each thread keeps the ones it used,
// reset before each use.
UConverter* cached(const char* name) {
    thread_local std::map<std::string, Converter, std::less<>> converters;
    auto it = converters.find(std::string_view(name));
    // open runs before anything is inserted, so an unknown name adds nothing to the map and throws
    // again on every call.
    if (it == converters.end()) it = converters.emplace(name, open(name)).first;
    ucnv_reset(it->second.get());
    return it->second.get();
}

}  // namespace

QByteArray encode(const char* converter, const QString& s, Missing missing, bool* complete) {
    UConverter* const c = cached(converter);
    UErrorCode status = U_ZERO_ERROR;
    if (missing == Missing::CharRef)
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr, nullptr, &status);
    else if (missing == Missing::Stop)
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else {
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
        ucnv_setSubstChars(c, "?", 1, &status);
    }
    // The length counts UTF-16 units, so a character outside the BMP counts twice and brings room
    // for its longer reference, such as "&#128512;".
    const auto length = static_cast<int32_t>(s.size());
    // A reference takes up to 10 bytes for one character.
    const int perChar = std::max<int>(ucnv_getMaxCharSize(c), missing == Missing::CharRef ? 10 : 0);
    QByteArray out(static_cast<qsizetype>(UCNV_GET_MAX_BYTES_FOR_STRING(length, perChar)), Qt::Uninitialized);
    const int32_t written = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                            reinterpret_cast<const UChar*>(s.utf16()), length, &status);
    if (complete) *complete = U_SUCCESS(status);
    // With Missing::Stop, the first missing character fails the call: the result is empty and
    // complete is false.
    out.resize(U_SUCCESS(status) ? written : 0);
    return out;
}

QByteArray encodeUtf8(const char* converter, QByteArrayView utf8) {
    UConverter* const target = cached(converter);
    UConverter* const source = cached("UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(target, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    ucnv_setSubstChars(target, "?", 1, &status);
    // Each UTF-8 byte yields at most one character, so this bounds the output; the 8 spare bytes
    // leave room for a final shift or flush.
    QByteArray out(utf8.size() * ucnv_getMaxCharSize(target) + 8, Qt::Uninitialized);
    char* to = out.data();
    const char* from = utf8.data();
    // Both flush and reset are true, so one call converts the whole input and ends any open state.
    ucnv_convertEx(target, source, &to, out.data() + out.size(), &from, utf8.data() + utf8.size(), nullptr,
                   nullptr, nullptr, nullptr, true, true, &status);
    out.resize(U_SUCCESS(status) ? to - out.data() : 0);
    return out;
}

}  // namespace text::icu
