#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <unicode/ucnv.h>

#include <memory>

// The ICU converter calls that the encodings of this folder share.
namespace text::icu {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Throws std::runtime_error when ICU lacks the converter.
Converter open(const char* name);

// What becomes of a character the charset lacks.
enum class Missing { Substitute, Stop, CharRef };  // '?', stop (complete = false), "&#N;"

QByteArray encode(const char* converter, const QString& s, Missing missing, bool* complete = nullptr);
// UTF-8 converted straight to the charset, each character it lacks (and each invalid sequence) as '?'.
QByteArray encodeUtf8(const char* converter, QByteArrayView utf8);

}  // namespace text::icu
