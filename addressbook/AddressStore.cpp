/*
 * Turns the entry window's typed field values into bound column values and writes them into
 * ADDRESS, plus ADDRESS_INFO for a new address. Each public change runs in its own transaction.
 * assignments checks every field id against the book's fields and converts every value before any
 * write runs, so a bad value throws and nothing is committed. typedDate is a hand parser for the
 * accepted date forms that needs no time-zone look-up; dateOf and storedText both build on it.
 * writeColumns and removeWithin leave the transaction to the caller.
 */
#include "addressbook/AddressStore.h"

#include "addressbook/NewAddressWriter.h"
#include "addressbook/basSqlField.h"
#include "platform/db/Connection.h"
#include "platform/db/DateValue.h"
#include "platform/db/Error.h"
#include "platform/text/DateText.h"
#include "platform/text/Number.h"

#include <QDate>
#include <QStringList>


using namespace Qt::StringLiterals;

namespace addressstore {
namespace {

// The empty date mask of the entry grid's date cells writes nothing.
const QString kEmptyDateMask = u"    /  /  "_s;

using Assignment = NewAddressWriter::Value;

// Fields whose attr is none of T, M, D, N or B are dropped without an error.
std::vector<Assignment> assignments(db::Connection& c, const QList<FieldValue>& values) {
    // Field ids become column names: only the book's own fields pass.
    const QSet<QString> known = basSqlField::FieldIdSet(c);
    std::vector<Assignment> out;
    for (const FieldValue& f : values) {
        // The field id later becomes a column name in SQL text, so an id outside the book's own
        // set throws instead of being written.
        if (!basSqlField::IsBookField(known, f.fieldId))
            throw db::Error(u"項目がありません: "_s + f.fieldId);
        // The untouched date mask is left out of the statement, except for yes/no fields. For
        // example, a D field still showing '    /  /  ' writes nothing, so the column keeps its
        // current or default value.
        if (f.text == kEmptyDateMask && f.attr != u"B"_s) continue;
        const QString trimmed = f.text.trimmed();
        if (f.attr == u"T"_s || f.attr == u"M"_s) {
            // Text and memo keep the untrimmed text, so an all-blank entry is still written as
            // typed.
            out.push_back({f.fieldId, f.text});
        } else if (f.attr == u"D"_s || f.attr == u"N"_s) {
            // An empty date or number is left out of the statement rather than written as Null.
            if (trimmed.isEmpty()) continue;
            const QVariant v = f.attr == u"D"_s ? dateOf(trimmed) : numberOf(trimmed);
            if (!v.isValid()) throw db::Error(u"値を変換できません: "_s + f.text);
            out.push_back({f.fieldId, v});
        } else if (f.attr == u"B"_s) {
            // Only the checked flag counts for yes/no fields; their text is ignored.
            out.push_back({f.fieldId, f.checked});
        }
    }
    return out;
}

// Reads up to `most` ASCII digits (at least one) from text at i.
std::optional<int> digitsAt(QStringView text, qsizetype& i, int most) {
    // Stops at a non-digit, at the end of the text or after `most` digits. i is left just past the
    // last digit, so callers can count how many were taken. For example, at index 5 of '2004/9/8'
    // with most 2, it reads 9 and leaves i at 6.
    int value = 0, count = 0;
    while (i < text.size() && count < most && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return value;
}

bool isAsciiBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; }

}  // namespace

// yyyy[/-]M[/-]d, then optionally ASCII blanks and H:mm or H:mm:ss; the whole text, its outer blanks aside.
std::optional<TypedDate> typedDate(QStringView text) {
    // Example: '2004-9-8 7:05' gives year 2004 (exactly four digits), month 9, day 8, at least one
    // blank, hour 7 and minute 05 with no seconds, which is 2004-09-08 07:05:00.
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const qsizetype yearStart = i;
    const std::optional<int> year = digitsAt(t, i, 4);
    // The year needs exactly four digits followed by '/' or '-'. '04/9/8' fails here.
    if (!year || i - yearStart != 4 || i >= t.size() || (t[i] != u'/' && t[i] != u'-')) return std::nullopt;
    ++i;
    const std::optional<int> month = digitsAt(t, i, 2);
    if (!month || i >= t.size() || (t[i] != u'/' && t[i] != u'-')) return std::nullopt;
    ++i;
    const std::optional<int> day = digitsAt(t, i, 2);
    if (!day) return std::nullopt;
    TypedDate out{QDate(*year, *month, *day), QTime(0, 0)};
    if (i < t.size()) {
        const qsizetype blanks = i;
        while (i < t.size() && isAsciiBlank(t[i])) ++i;
        // A blank must separate date and time. In '2004/9/812:00' the day reads as 81, and no
        // blank follows, so the text is rejected.
        if (i == blanks) return std::nullopt;
        const std::optional<int> hour = digitsAt(t, i, 2);
        if (!hour || i >= t.size() || t[i] != u':') return std::nullopt;
        ++i;
        const qsizetype minuteStart = i;
        const std::optional<int> minute = digitsAt(t, i, 2);
        // The hour takes one or two digits, but minutes and seconds need exactly two, so '7:5'
        // fails.
        if (!minute || i - minuteStart != 2) return std::nullopt;
        int second = 0;
        if (i < t.size()) {
            if (t[i] != u':') return std::nullopt;
            ++i;
            const qsizetype secondStart = i;
            const std::optional<int> s = digitsAt(t, i, 2);
            if (!s || i - secondStart != 2) return std::nullopt;
            second = *s;
        }
        // Any text after the seconds rejects the whole value.
        if (i != t.size()) return std::nullopt;
        out.time = QTime(*hour, *minute, second);
    }
    // QDate and QTime mark impossible values invalid, so '2004/2/30' or '25:00' is rejected here
    // rather than in the digit checks above.
    if (!out.date.isValid() || !out.time.isValid()) return std::nullopt;
    return out;
}

QString storedText(const TypedDate& d) {
    return db::storedDate(QDateTime(d.date, d.time, Qt::UTC));  // only formatted: no zone needed
}

QVariant dateOf(const QString& text) {
    const std::optional<TypedDate> d = typedDate(text);
    if (!d) return {};
    // Unreadable text gives an invalid QVariant, which assignments turns into a db::Error.
    return QDateTime(d->date, d->time);
}

QVariant numberOf(const QString& text) {
    const std::optional<double> d = text::parseNumber(text);
    return d ? QVariant(*d) : QVariant();
}

void add(db::Connection& c, int addressNo, const QList<FieldValue>& values) {
    db::Transaction t(c);
    // The values are converted inside the transaction, so a conversion error leaves it before
    // commit.
    NewAddressWriter(c).add(addressNo, assignments(c, values));
    t.commit();
}

void update(db::Connection& c, int addressNo, const QList<FieldValue>& values) {
    db::Transaction t(c);
    const std::vector<Assignment> set = assignments(c, values);
    // Values are converted before this check, so a bad value is reported even for a missing
    // address. Any count other than one throws, and nothing is written.
    if (c.scalar(u"SELECT COUNT(*) FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {addressNo}).toInt() != 1)
        throw db::Error(u"アドレスがありません: "_s + QString::number(addressNo));
    writeColumns(c, addressNo, set);
    t.commit();
}

void writeColumns(db::Connection& c, int addressNo, const std::vector<NewAddressWriter::Value>& values) {
    // With no values the SET list would be empty and the statement malformed, so nothing runs.
    if (values.empty()) return;
    QStringList columns;
    db::Params params;
    for (const NewAddressWriter::Value& v : values) {
        columns << v.column + u" = ?"_s;
        params << v.value;
    }
    // ADDRESS_NO is bound last, matching the WHERE placeholder that follows all SET placeholders.
    params << addressNo;
    c.execute(u"UPDATE ADDRESS SET "_s + columns.join(u", "_s) + u" WHERE ADDRESS_NO = ?"_s, params);
}

void remove(db::Connection& c, int addressNo) {
    db::Transaction t(c);
    removeWithin(c, addressNo);
    t.commit();
}

void removeWithin(db::Connection& c, int addressNo) {
    // The ADDRESS_INFO row goes before its ADDRESS row, so no info row ever names an address that
    // is already gone.
    c.execute(u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = ?"_s, {addressNo});
    c.execute(u"DELETE FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {addressNo});
}

}  // namespace addressstore
