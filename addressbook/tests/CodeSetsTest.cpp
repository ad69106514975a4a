/*
 * Checks the two-way mapping between one-letter codes and their display labels in codesets, and
 * which strings schema accepts as field ids. Codes map to an attribute label or to an IME label,
 * and in this table never to both. Unknown codes, lowercase letters and the empty string give
 * empty labels. When reading labels back, case is ignored. Unmatched input falls back to '0' for
 * the IME, mail and fax flags, but to an empty code for attributes.
 */
#include "addressbook/CodeSets.h"
#include "addressbook/Schema.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The table pairs each code with both lookups, so a code with an attribute label must also give an
// empty IME label, and the reverse; the row for 't' shows that codes are matched case-sensitively.
TEST(CodeSets, LabelsOfCodes) {
    const struct {
        QString code, attr, ime;
    } cases[] = {{u"T"_s, u"文字"_s, {}},   {u"N"_s, u"数字"_s, {}}, {u"D"_s, u"日付"_s, {}},
                 {u"B"_s, u"YESNO"_s, {}},  {u"M"_s, u"メモ"_s, {}}, {u"1"_s, {}, u"ON"_s},
                 {u"0"_s, {}, u"OFF"_s},    {u"t"_s, {}, {}},       {QString(), {}, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(codesets::AttrLabel(c.code), c.attr) << c.code.toStdString();
        EXPECT_EQ(codesets::ImeLabel(c.code), c.ime) << c.code.toStdString();
    }
    // Only '1' yields a protected mark; '0' and the empty string both give an empty one.
    EXPECT_EQ(codesets::ProtectedMark(u"1"_s), u"1"_s);
    EXPECT_EQ(codesets::ProtectedMark(u"0"_s), QString());
    EXPECT_EQ(codesets::ProtectedMark(QString()), QString());
}

TEST(CodeSets, CodesReadFromLabels) {
    EXPECT_EQ(codesets::attrCodeFromLabel(u"yesno"_s), u"B"_s);  // case ignored
    EXPECT_EQ(codesets::attrCodeFromLabel(u"文字メモ"_s), u"M"_s);  // the last label found wins
    EXPECT_EQ(codesets::typeWordFromLabel(u"文字メモ"_s), u"MEMO"_s);
    EXPECT_EQ(codesets::attrCodeFromLabel(u"?"_s), QString());
    // Label matching ignores case here too, so 'on' is read as the ON label.
    EXPECT_EQ(codesets::imeCodeFromLabel(u"on"_s), u"1"_s);
    EXPECT_EQ(codesets::imeCodeFromLabel(QString()), u"0"_s);
    EXPECT_EQ(codesets::mailFlagFromLabel(u"PCメール"_s), u"1"_s);
    EXPECT_EQ(codesets::mailFlagFromLabel(u"携帯メール"_s), u"2"_s);
    EXPECT_EQ(codesets::mailFlagFromLabel(QString()), u"0"_s);
    EXPECT_EQ(codesets::faxFlagFromLabel(u"公用fax"_s), u"1"_s);
    EXPECT_EQ(codesets::faxFlagFromLabel(u"私用FAX"_s), u"2"_s);
    EXPECT_EQ(codesets::faxFlagFromLabel(u"x"_s), u"0"_s);
}

// Every accepted id starts with a letter and uses only letters, digits and underscores. The last
// accepted one is 32 characters long and the last refused one is 33, so 32 is the longest length
// that passes.
TEST(FieldIds, OnlyWhatCanBeAColumnName) {
    const QString accepted[] = {u"NAME1"_s, u"a"_s, u"OFFICE_KANA"_s, u"Z23456789012345678901234567890AB"_s};
    for (const QString& id : accepted) EXPECT_TRUE(schema::isAcceptableFieldId(id)) << id.toStdString();
    // The refused ids include empty and malformed names, non-ASCII names, SQL words in any case
    // (DATE, select, Order), and names the fixed address tables already use, such as ADDRESS_NO,
    // MARK, status and CREATE_DATE.
    const QString refused[] = {u""_s,      u"1ABC"_s,   u"_A"_s,      u"A=A"_s,     u"A B"_s,
                               u"A'B"_s,   u"名前"_s,   u"A]"_s,      u"DATE"_s,    u"select"_s,
                               u"Order"_s, u"MARK"_s,   u"status"_s,  u"ADDRESS_NO"_s,
                               u"CREATE_DATE"_s, u"Z234567890123456789012345678901AB"_s};
    for (const QString& id : refused) EXPECT_FALSE(schema::isAcceptableFieldId(id)) << id.toStdString();
}

}  // namespace
