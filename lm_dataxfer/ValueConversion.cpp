/*
 * Turns the text of source cells into values to bind. Numbers drop their commas. Booleans come
 * from True/False or from any number. Dates become the text the book stores. Text is cut to its
 * field's size. convertPiece gives one piece a result of Value (with a flag for a cut), Failed or
 * LeftOut, by field attribute and by whether the run merges or imports. keyValue converts a key
 * cell for look-up without cutting it.
 */
#include "lm_dataxfer/ValueConversion.h"

#include "addressbook/AddressStore.h"
#include "platform/text/Number.h"

using namespace Qt::StringLiterals;

namespace xfer {

bool isBlankText(const QString& text) {
    // Only plain spaces count, so empty text is blank and a tab is not.
    for (QChar c : text)
        if (c != u' ') return false;
    return true;
}

std::vector<FieldPiece> fieldPieces(const QString& value, const QString& ids) {
    // Splitting empty text would give one empty id, so it is caught here and gives no pieces.
    if (ids.isEmpty()) return {};
    return fieldPieces(value, ids.split(u','));
}

std::vector<FieldPiece> fieldPieces(const QString& value, const QStringList& list) {
    std::vector<FieldPiece> out;
    eachFieldPiece(value, list, [&](qsizetype i, const QString& text) {
        out.push_back({list[i], text});
        return true;
    });
    return out;
}

std::optional<double> numberValue(const QString& text) {
    QString t = text;
    // "1,234" becomes "1234", whatever the place of the commas.
    t.remove(u',');
    return text::parseNumber(t);
}

std::optional<bool> booleanValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(u"True"_s, Qt::CaseInsensitive) == 0) return true;
    if (t.compare(u"False"_s, Qt::CaseInsensitive) == 0) return false;
    // After True and False, any number is read as a boolean: "0" gives false, "2" gives true, and
    // text that is neither gives nothing.
    if (const std::optional<double> n = text::parseNumber(t)) return *n != 0.0;
    return std::nullopt;
}

// A size of 0 or less means no limit; "abcdef" at size 4 gives "abcd".
QString cutToSize(const QString& text, int size) { return size > 0 && text.size() > size ? text.left(size) : text; }

QString cutValuesLine(qint64 count) { return u"文字数が項目の長さを超えたため切り詰めた値：%1件"_s.arg(count); }

namespace {

Converted value(QVariant v, bool cut = false) { return {Converted::Value, std::move(v), cut}; }
const Converted kFailed{Converted::Failed, {}, false};
const Converted kLeftOut{Converted::LeftOut, {}, false};

}  // namespace

Converted convertPiece(const QString& piece, const QString& attr, int size, WriteKind kind) {
    const bool merge = kind == WriteKind::Merge;
    if (attr == u"N"_s) {
        QString t = piece;
        t.remove(u',');
        const std::optional<double> whole = text::parseNumber(t);
        if (!whole) return kFailed;
        // Only a merge cuts numbers, and it measures the text without commas: "1,234" at size 4
        // fits, and "12345" at size 3 is stored as 123, marked cut.
        if (!merge || t.size() <= size || size <= 0) return value(*whole);
        const std::optional<double> n = text::parseNumber(cutToSize(t, size));
        return n ? value(*n, true) : kFailed;
    }
    // Dates are bound as the text the book stores, read without a time-zone look-up.
    if (attr == u"D"_s) {
        const std::optional<addressstore::TypedDate> d = addressstore::typedDate(piece);
        if (!d) return kFailed;
        const QString shown = addressstore::storedText(*d);
        if (!merge) return value(shown);
        const QString kept = cutToSize(shown, size);
        // When the stored text fits, the date is kept whole and not marked cut.
        if (kept.size() == shown.size()) return value(shown);
        // The cut text is read as a date again, so a cut that leaves no valid date fails the
        // piece.
        const std::optional<addressstore::TypedDate> cut = addressstore::typedDate(kept);
        return cut ? value(addressstore::storedText(*cut), true) : kFailed;
    }
    if (attr == u"B"_s) {
        const std::optional<bool> b = booleanValue(piece);
        return b ? value(*b) : kFailed;
    }
    // Fields of attribute T are cut in both kinds of run; other attributes are cut only by a
    // merge.
    const bool cuts = attr == u"T"_s || merge;
    const QString t = cuts ? cutToSize(piece, size) : piece;
    // An import leaves out text that is only spaces, while a merge writes it.
    if (!merge && isBlankText(t)) return kLeftOut;
    return value(t, t.size() < piece.size());
}

std::optional<QVariant> keyValue(const QString& v, const QString& attr) {
    // An empty cell gives a null key value rather than a failure.
    if (v.isEmpty()) return QVariant();
    // Commas are removed before parsing, as in numberValue; a cell that does not parse makes the
    // look-up fail rather than match a null.
    if (attr == u"N"_s) {
        const std::optional<double> n = numberValue(v);
        return n ? std::optional<QVariant>(*n) : std::nullopt;
    }
    if (attr == u"D"_s) {
        const std::optional<addressstore::TypedDate> d = addressstore::typedDate(v);
        return d ? std::optional<QVariant>(addressstore::storedText(*d)) : std::nullopt;
    }
    if (attr == u"B"_s) {
        const std::optional<bool> b = booleanValue(v);
        return b ? std::optional<QVariant>(*b) : std::nullopt;
    }
    return QVariant(v);
}

}  // namespace xfer
