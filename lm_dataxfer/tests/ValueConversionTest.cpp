/*
 * Tests the conversion helpers behind address transfers. fieldPieces splits one source value
 * across a comma-separated list of field ids. convertPiece turns one piece into a typed value for
 * a field attribute and size, treating inserts and merges differently. keyValue types a lookup key
 * by the field's attribute. Each test walks a table of cases and tags any failure with its input.
 */
#include "lm_dataxfer/ValueConversion.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using xfer::Converted;
using xfer::WriteKind;

namespace {

// Flattens each piece to "id=text" so that a whole split compares as one QStringList; a piece
// whose text holds blanks keeps them, as in "NAME2=Taro Jr".
QStringList piecesOf(const QString& value, const QString& ids) {
    QStringList out;
    for (const xfer::FieldPiece& p : xfer::fieldPieces(value, ids)) out << p.fieldId + u'=' + p.text;
    return out;
}

// The cases expect a split only at U+0020, with the last listed field taking the rest. Empty
// pieces are left out and spare fields get nothing: for example, "Yamada" over NAME1,NAME2 yields
// only NAME1=Yamada.
TEST(FieldPieces, DividedAtBlanksAmongTheFields) {
    struct Case {
        QString value, ids;
        QStringList pieces;
    } cases[] = {
        {u"Yamada Taro Jr"_s, u"NAME1,NAME2"_s, {u"NAME1=Yamada"_s, u"NAME2=Taro Jr"_s}},
        {u"Yamada"_s, u"NAME1,NAME2"_s, {u"NAME1=Yamada"_s}},
        {u"Yamada Taro Jr"_s, u"NAME1"_s, {u"NAME1=Yamada Taro Jr"_s}},
        {u"a b c d"_s, u"A,B,C"_s, {u"A=a"_s, u"B=b"_s, u"C=c d"_s}},
        {u" Taro"_s, u"NAME1,NAME2"_s, {u"NAME2=Taro"_s}},  // an empty first piece is left out
        {u"   "_s, u"NAME1"_s, {}},                          // blanks only
        {QString(), u"NAME1"_s, {}},
        {QString(), u"NAME1,NAME2"_s, {}},
        {u"山田　太郎"_s, u"NAME1,NAME2"_s, {u"NAME1=山田　太郎"_s}},  // only U+0020 divides
        {u"a\tb c"_s, u"A,B"_s, {u"A=a\tb"_s, u"B=c"_s}},
    };
    // The input value is streamed on failure so the failing row can be found in the table.
    for (const Case& c : cases) EXPECT_EQ(piecesOf(c.value, c.ids), c.pieces) << c.value.toStdString();
}

// size is the field's length limit. A Merge cuts over-long numbers, dates and memos, while an
// Insert keeps numbers whole. For example, "12345" at size 3 gives 123 with cut set on a merge,
// but 12345 uncut on an insert.
TEST(ConvertPiece, ByFieldType) {
    struct Case {
        QString piece, attr;
        int size;
        WriteKind kind;
        Converted::State state;
        QVariant value;
        bool cut;  // the value lost its end
    } cases[] = {
        {u"1,234"_s, u"N"_s, 2000, WriteKind::Insert, Converted::Value, 1234.0, false},
        {u" -1.5e2 "_s, u"N"_s, 2000, WriteKind::Insert, Converted::Value, -150.0, false},
        {u"12a"_s, u"N"_s, 2000, WriteKind::Insert, Converted::Failed, {}, false},
        {u"&H1F"_s, u"N"_s, 2000, WriteKind::Insert, Converted::Failed, {}, false},
        {u"12345"_s, u"N"_s, 3, WriteKind::Insert, Converted::Value, 12345.0, false},  // an insert does not cut numbers
        {u"12345"_s, u"N"_s, 3, WriteKind::Merge, Converted::Value, 123.0, true},
        // Dates as the book stores them.
        {u"2004/9/8"_s, u"D"_s, 2000, WriteKind::Insert, Converted::Value, u"2004/09/08"_s, false},
        {u"2004-09-08 10:05"_s, u"D"_s, 2000, WriteKind::Merge, Converted::Value, u"2004/09/08 10:05:00"_s, false},
        {u"2004/09/08 10:05"_s, u"D"_s, 10, WriteKind::Merge, Converted::Value, u"2004/09/08"_s, true},  // the time cut off
        {u"2004/02/30"_s, u"D"_s, 2000, WriteKind::Insert, Converted::Failed, {}, false},
        {u"true"_s, u"B"_s, 2000, WriteKind::Insert, Converted::Value, true, false},
        {u"False"_s, u"B"_s, 2000, WriteKind::Insert, Converted::Value, false, false},
        {u"0"_s, u"B"_s, 2000, WriteKind::Insert, Converted::Value, false, false},
        {u"-1"_s, u"B"_s, 2000, WriteKind::Insert, Converted::Value, true, false},
        {u"yes"_s, u"B"_s, 2000, WriteKind::Insert, Converted::Failed, {}, false},
        {u"O'Reilly"_s, u"T"_s, 5, WriteKind::Insert, Converted::Value, u"O'Rei"_s, true},  // cut first, no doubling
        {u"0312"_s, u"T"_s, 20, WriteKind::Insert, Converted::Value, u"0312"_s, false},
        {u"   x"_s, u"T"_s, 2, WriteKind::Insert, Converted::LeftOut, {}, false},  // blank after the cut
        {u"   x"_s, u"T"_s, 2, WriteKind::Merge, Converted::Value, u"  "_s, true},
        {QString(3000, u'm'), u"M"_s, 2000, WriteKind::Insert, Converted::Value, QString(3000, u'm'), false},
        {QString(3000, u'm'), u"M"_s, 2000, WriteKind::Merge, Converted::Value, QString(2000, u'm'), true},
    };
    for (const Case& c : cases) {
        const Converted v = xfer::convertPiece(c.piece, c.attr, c.size, c.kind);
        EXPECT_EQ(v.state, c.state) << c.piece.left(20).toStdString() << " " << c.attr.toStdString();
        // The value is compared only when one is expected, since Failed and LeftOut results carry
        // none.
        if (c.state == Converted::Value) {
            EXPECT_EQ(v.value, c.value) << c.piece.left(20).toStdString();
        }
        // cut is checked for every row, so Failed and LeftOut results must report it as false.
        EXPECT_EQ(v.cut, c.cut) << c.piece.left(20).toStdString() << " " << c.attr.toStdString();
    }
}

TEST(KeyValue, TypedByTheFieldsAttr) {
    EXPECT_EQ(xfer::keyValue(u"0312"_s, u"T"_s), QVariant(u"0312"_s));  // never a number on a text field
    EXPECT_EQ(xfer::keyValue(u"1,234"_s, u"T"_s), QVariant(u"1,234"_s));
    EXPECT_EQ(xfer::keyValue(u"1,234"_s, u"N"_s), QVariant(1234.0));
    EXPECT_EQ(xfer::keyValue(u"2004/9/8"_s, u"D"_s), QVariant(u"2004/09/08"_s));
    EXPECT_EQ(xfer::keyValue(u"True"_s, u"B"_s), QVariant(true));
    EXPECT_FALSE(xfer::keyValue(u"abc"_s, u"N"_s).has_value());
    // An empty string gives a present but null QVariant, unlike "abc" on a number field above,
    // which gives no value at all.
    const std::optional<QVariant> empty = xfer::keyValue(QString(), u"T"_s);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isNull());
}

}  // namespace
