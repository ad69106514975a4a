#include "Iso2022Jp.h"

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>

namespace text {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

bool isHalfWidthKana(QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; }

QByteArray encode(const QString& s, bool stopOnMissing, bool* complete) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("ISO_2022,locale=ja,version=0", &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no ISO-2022-JP converter");
    if (stopOnMissing)
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else
        ucnv_setSubstChars(c.get(), "?", 1, &status);
    const QString wide = toFullWidthKana(s);
    const auto length = static_cast<int32_t>(wide.size());
    QByteArray out(static_cast<qsizetype>(UCNV_GET_MAX_BYTES_FOR_STRING(length, 8)) + 8, Qt::Uninitialized);
    const int32_t written = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()),
                                            reinterpret_cast<const UChar*>(wide.utf16()), length, &status);
    if (complete) *complete = U_SUCCESS(status);
    out.resize(U_SUCCESS(status) ? written : 0);
    return out;
}

}  // namespace

QString toFullWidthKana(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        if (!isHalfWidthKana(s.at(i))) {
            out.append(s.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && isHalfWidthKana(s.at(end))) ++end;
        // NFKC widens the run and joins each mark to its kana; a mark left alone would be a combining
        // character, which JIS X 0208 lacks, so it becomes the spacing mark.
        QString run = s.mid(i, end - i).normalized(QString::NormalizationForm_KC);
        run.replace(QChar(0x3099), QChar(0x309B));
        run.replace(QChar(0x309A), QChar(0x309C));
        out.append(run);
        i = end;
    }
    return out;
}

QByteArray toIso2022Jp(const QString& s) { return encode(s, false, nullptr); }

bool fitsIso2022Jp(const QString& s) {
    bool complete = false;
    encode(s, true, &complete);
    return complete;
}

}  // namespace text
