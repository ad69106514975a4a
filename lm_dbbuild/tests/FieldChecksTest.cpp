/*
 * Table-driven tests of the field checks behind the wizard's grid: cleaning a size after an edit,
 * filtering an ID to what can be a column name, finding the first fault that blocks OK, and
 * spotting a mail field. Each case gives the input and the exact value kept or message expected,
 * so a change to a message's wording or to row numbering shows up here.
 */
#include "lm_dbbuild/FieldChecks.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Rows default to a text field of size 10 with IME ON and the last three cells empty.
FieldGridRow row(const QString& id, const QString& name, const QString& type = u"文字"_s,
                 const QString& size = u"10"_s) {
    return FieldGridRow{id, name, type, size, u"ON"_s, {}, {}, {}};
}

const QString kSizeMessage = u"2行目のデータサイズは1以上、255以下でなければなりません｡"_s;

// In-range numbers are kept without leading zeros and an empty size is no fault. A fourth digit is
// cut off with one message, so 1234 keeps 123, while 9999 gives two messages and keeps nothing.
// Number and memo fields keep no size and raise no message.
TEST(FieldChecks, SizeAfterAnEdit) {
    const struct {
        QString typed;
        QString type;
        QString kept;
        int messages;
    } cases[] = {
        {u"40"_s, u"文字"_s, u"40"_s, 0},     {u"255"_s, u"文字"_s, u"255"_s, 0}, {u"1"_s, u"文字"_s, u"1"_s, 0},
        {u"040"_s, u"文字"_s, u"40"_s, 0},    {u""_s, u"文字"_s, u""_s, 0},       {u"300"_s, u"文字"_s, u""_s, 1},
        {u"0"_s, u"文字"_s, u""_s, 1},        {u"1234"_s, u"文字"_s, u"123"_s, 1}, {u"9999"_s, u"文字"_s, u""_s, 2},
        {u"abc"_s, u"文字"_s, u""_s, 1},      {u"1a"_s, u"文字"_s, u""_s, 1},     {u"-5"_s, u"文字"_s, u""_s, 1},
        {u"40"_s, u"数字"_s, u""_s, 0},       {u"40"_s, u"メモ"_s, u""_s, 0},     {u"9999"_s, u"日付"_s, u""_s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " " + c.type.toStdString());
        const fieldchecks::SizeResult r = fieldchecks::checkSize(2, c.typed, c.type);
        EXPECT_EQ(r.size, c.kept);
        // QStringList(count, text) repeats the size message, so the test checks both how many
        // messages appear and that each names row 2.
        EXPECT_EQ(r.messages, QStringList(c.messages, kSizeMessage));
    }
}

// Japanese and full-width characters, spaces and punctuation are removed and flag the change;
// letters, digits and underscores stay, and an empty ID is not a removal.
TEST(FieldChecks, IdKeepsWhatCanBeAColumnName) {
    const struct {
        QString typed;
        QString kept;
        bool removed;
    } cases[] = {
        {u"NAME1"_s, u"NAME1"_s, false},   {u"office_kana"_s, u"office_kana"_s, false},
        {u"漢字1"_s, u"1"_s, true},        {u"A=A"_s, u"AA"_s, true},
        {u"a]b[c"_s, u"abc"_s, true},      {u"TEL 1"_s, u"TEL1"_s, true},
        {u"ＴＥＬ"_s, u""_s, true},        {u"x:y;z<@>^`\\"_s, u"xyz"_s, true},
        {u""_s, u""_s, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const fieldchecks::IdResult r = fieldchecks::filterId(c.typed);
        EXPECT_EQ(r.id, c.kept);
        EXPECT_EQ(r.removed, c.removed);
    }
    EXPECT_EQ(fieldchecks::withoutQuotes(u"O'Brien's"_s), u"OBriens"_s);
}

// Rows count from 1 and the header counts as row 0, so a name or ID equal to the header's clashes
// with row 0. Every row's emptiness is checked before any duplicate, and IDs compare without
// regard to case.
TEST(FieldChecks, OkStopsAtTheFirstFault) {
    const QString dup = u"項目ID あるいは項目名は重複しています。 \n行： %1　と  %2　重複"_s;
    const struct {
        const char* name;
        QList<FieldGridRow> rows;
        QString message;
    } cases[] = {
        {"no rows is the caller's test", {}, QString()},
        {"good", {row(u"NAME1"_s, u"姓"_s), row(u"AGE"_s, u"年齢"_s, u"数字"_s, {})}, QString()},
        {"empty id", {row(u"A"_s, u"a"_s), row({}, u"名"_s)}, u"2行目の 項目IDと項目名を入力してください。"_s},
        {"empty name", {row(u"A"_s, {})}, u"1行目の 項目IDと項目名を入力してください。"_s},
        {"text without size", {row(u"A"_s, u"a"_s), row(u"B"_s, u"b"_s, u"文字"_s, {})},
         u"2行目のデータサイズは必須です｡"_s},
        {"an empty row comes before a later duplicate",
         {row(u"A"_s, u"a"_s), row(u"A"_s, u"b"_s), row({}, {})}, u"3行目の 項目IDと項目名を入力してください。"_s},
        {"same id, case ignored", {row(u"mail1"_s, u"a"_s), row(u"Mail1"_s, u"b"_s)}, dup.arg(u"1"_s, u"2"_s)},
        {"same name", {row(u"A"_s, u"住所"_s), row(u"B"_s, u"x"_s), row(u"C"_s, u"住所"_s)}, dup.arg(u"1"_s, u"3"_s)},
        {"the header's name", {row(u"A"_s, u"a"_s), row(u"B"_s, u"項目名"_s)}, dup.arg(u"0"_s, u"2"_s)},
        {"the header's id", {row(u"フィールドid"_s, u"a"_s)}, dup.arg(u"0"_s, u"1"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fieldchecks::okRefusal(c.rows), c.message);
    }
}

// MAIL2 and MAIL3 count; case matters, and FAX1, MAIL4 and a bare MAIL do not.
TEST(FieldChecks, OnlyTheExactMailIdsCount) {
    EXPECT_TRUE(fieldchecks::hasMailField({row(u"NAME"_s, u"a"_s), row(u"MAIL2"_s, u"b"_s)}));
    EXPECT_TRUE(fieldchecks::hasMailField({row(u"MAIL3"_s, u"b"_s)}));
    EXPECT_FALSE(fieldchecks::hasMailField({row(u"mail1"_s, u"a"_s), row(u"Mail1"_s, u"b"_s)}));
    EXPECT_FALSE(fieldchecks::hasMailField({row(u"FAX1"_s, u"a"_s), row(u"MAIL4"_s, u"b"_s), row(u"MAIL"_s, u"c"_s)}));
    EXPECT_FALSE(fieldchecks::hasMailField({}));
}

}  // namespace
