#include "Iso2022Jp.h"

#include "IcuConverter.h"

#include <algorithm>

namespace text {
namespace {

constexpr const char* kIso2022Jp = "ISO_2022,locale=ja,version=0";

bool isHalfWidthKana(QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; }

// ASCII that stands as it is in ISO-2022-JP; SO, SI and ESC would be read as shifts, so they go to ICU.
bool isPlainAscii(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0x7F || c.unicode() == 0x0E || c.unicode() == 0x0F || c.unicode() == 0x1B) return false;
    return true;
}

}  // namespace

QString toFullWidthKana(const QString& s) {
    if (std::none_of(s.begin(), s.end(), isHalfWidthKana)) return s;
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

// Most lines of a mail are plain ASCII: those need no converter.
QByteArray toIso2022Jp(const QString& s) {
    if (isPlainAscii(s)) return s.toLatin1();
    return icu::encode(kIso2022Jp, toFullWidthKana(s), icu::Missing::Substitute);
}

bool fitsIso2022Jp(const QString& s) {
    if (isPlainAscii(s)) return true;
    bool complete = false;
    icu::encode(kIso2022Jp, toFullWidthKana(s), icu::Missing::Stop, &complete);
    return complete;
}

}  // namespace text
