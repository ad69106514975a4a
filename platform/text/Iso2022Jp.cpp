#include "platform/text/Iso2022Jp.h"

#include "platform/text/IcuConverter.h"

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

// JIS X 0208's own rows 1-8 and 16-84; ICU also writes NEC's row 13 there.
bool isJisX0208Row(char lead) { return (lead >= 0x21 && lead <= 0x28) || (lead >= 0x30 && lead <= 0x74); }

qsizetype codePoints(const QString& s) {
    return std::count_if(s.begin(), s.end(), [](QChar c) { return !c.isLowSurrogate(); });
}

// Whether ICU's output holds one character for each of `expected` code points, the double-byte ones all in
// JIS X 0208's own rows.
bool holdsEveryCharacter(const QByteArray& bytes, qsizetype expected) {
    bool doubleByte = false;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        if (bytes.at(i) == '\x1b') {
            if (i + 2 >= bytes.size()) return false;
            doubleByte = bytes.at(i + 1) == '$';
            i += 3;
        } else if (doubleByte) {
            if (!isJisX0208Row(bytes.at(i))) return false;
            i += 2;
            ++characters;
        } else {
            ++i;
            ++characters;
        }
    }
    return characters == expected;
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

bool fitsIso2022Jp(const QString& s) { return fittingIso2022Jp(s).has_value(); }

// What converts without a character missing is what the substituting conversion gives too.
std::optional<QByteArray> fittingIso2022Jp(const QString& s) {
    if (isPlainAscii(s)) return s.toLatin1();
    const QString wide = toFullWidthKana(s);
    bool complete = false;
    QByteArray bytes = icu::encode(kIso2022Jp, wide, icu::Missing::Stop, &complete);
    if (!complete || !holdsEveryCharacter(bytes, codePoints(wide))) return std::nullopt;
    return bytes;
}

}  // namespace text
