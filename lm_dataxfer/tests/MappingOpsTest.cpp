/*
 * Tests the grid commands of MappingOps on a small in-memory MappingData, with no database.
 * lists() builds three fields and a grid from compact "names|ids|key" strings plus an in-use mark
 * string, and gridOf and inUseOf render the result back in the same two formats. Each table case
 * then compares one command's messages, grid and marks. Separate tests cover dropping selected
 * rows at a gap, the run check's messages and the search for ids missing from the field list.
 */
#include "lm_dataxfer/MappingOps.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using xfer::MappingData;
using xfer::MappingRow;

namespace {

// Fields A (NAME1), B (NAME2), C (MAIL1); grid rows written "names|ids|key", in-use marks as a string.
MappingData lists(const QStringList& rows, const QString& inUse = u"000"_s) {
    MappingData m;
    m.VS_Fields = {{u"姓"_s, u"NAME1"_s, u"20"_s, u"T"_s}, {u"名"_s, u"NAME2"_s, u"20"_s, u"T"_s},
                   {u"メール"_s, u"MAIL1"_s, u"100"_s, u"T"_s}};
    // Marks go to fields by position. A '1' becomes "-1" (in use) and anything else becomes "0",
    // so "101" marks NAME1 and MAIL1 as in use.
    for (qsizetype i = 0; i < inUse.size(); ++i) m.VS_Fields[size_t(i)].inUse = inUse[i] == u'1' ? u"-1"_s : u"0"_s;
    for (const QString& r : rows) {
        const QStringList cells = r.split(u'|');
        MappingRow row;
        row.names = cells.value(0);
        row.ids = cells.value(1);
        // A missing names or ids cell reads as empty and a missing key defaults to "0". For
        // example, "||0" and "" both give an empty row with key "0".
        row.key = cells.value(2, u"0"_s);
        m.rows.push_back(row);
    }
    return m;
}

QStringList gridOf(const MappingData& m) {
    QStringList rows;
    // This is the inverse of lists(), so expected grids are written in the same format as the
    // input grids.
    for (const MappingRow& r : m.rows) rows << r.names + u'|' + r.ids + u'|' + r.key;
    return rows;
}

QString inUseOf(const MappingData& m) {
    QString marks;
    // Only the exact "-1" counts as in use, so the string round-trips with the marks given to
    // lists().
    for (const auto& f : m.VS_Fields) marks += f.inUse == u"-1" ? u'1' : u'0';
    return marks;
}

struct Case {
    const char* what;
    QStringList grid;
    QString inUse;
    // Commands that produce no messages return an empty list, which matches the default
    // expectedMessages.
    std::function<QStringList(MappingData&)> command;  // returns the messages, if any
    QStringList expectedGrid;
    QString expectedInUse;
    QStringList expectedMessages = {};
};

TEST(MappingOps, Commands) {
    using xfer::addFields, xfer::mapFields, xfer::moveDown, xfer::moveUp, xfer::outputFields, xfer::resetRows;
    const QList<Case> cases{
        {"map one field", {u"||0"_s, u"||0"_s}, u"000"_s, [](MappingData& m) { return mapFields(m, {1}, {0}); },
         {u"名|NAME2|0"_s, u"||0"_s}, u"010"_s},
        {"map two fields onto one column, in the order mapped", {u"||0"_s}, u"000"_s,
         [](MappingData& m) {
             // The fields join in call order, not field order: MAIL1 first, then NAME1. Both
             // become in use ("101").
             mapFields(m, {2}, {0});
             return mapFields(m, {0}, {0});
         },
         {u"メール,姓|MAIL1,NAME1|0"_s}, u"101"_s},
        {"a field in use is refused and changes nothing", {u"姓|NAME1|0"_s, u"||0"_s}, u"100"_s,
         [](MappingData& m) { return mapFields(m, {0}, {1}); }, {u"姓|NAME1|0"_s, u"||0"_s}, u"100"_s, {u"姓"_s}},
        {"three fields on two rows map two pairs", {u"||0"_s, u"||0"_s}, u"000"_s,
         [](MappingData& m) { return mapFields(m, {0, 1, 2}, {0, 1}); }, {u"姓|NAME1|0"_s, u"名|NAME2|0"_s}, u"110"_s},
        {"rows out of range are passed over", {u"||0"_s}, u"000"_s, [](MappingData& m) { return mapFields(m, {0, 7}, {5, 0}); },
         {u"||0"_s}, u"000"_s},
        {"add field joins an export row without an in-use check", {u"姓|NAME1|1"_s}, u"000"_s,
         [](MappingData& m) {
             // The row's key "1" makes it an export row. NAME1 is appended a second time and the
             // marks stay "000".
             addFields(m, {0}, {0});
             return QStringList();
         },
         {u"姓,姓|NAME1,NAME1|1"_s}, u"000"_s},
        {"output appends without a current row", {}, u"000"_s,
         [](MappingData& m) {
             // With no current row (-1), each field gets its own new export row (key "1") appended
             // in the order given, and -1 comes back.
             EXPECT_EQ(outputFields(m, {2, 0}, -1), -1);
             return QStringList();
         },
         {u"メール|MAIL1|1"_s, u"姓|NAME1|1"_s}, u"000"_s},
        {"output inserts before the current row, which moves with it", {u"a|A|1"_s, u"b|B|1"_s}, u"000"_s,
         [](MappingData& m) {
             // Two rows go in before row 1, so the current row's new index is 1 + 2 = 3.
             EXPECT_EQ(outputFields(m, {0, 1}, 1), 3);
             return QStringList();
         },
         {u"a|A|1"_s, u"姓|NAME1|1"_s, u"名|NAME2|1"_s, u"b|B|1"_s}, u"000"_s},
        {"up moves a block", {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s,
         [](MappingData& m) {
             // The returned list holds the selected rows' new indexes, so a caller can reselect
             // them.
             EXPECT_EQ(moveUp(m, {1, 2}), (QList<int>{0, 1}));
             return QStringList();
         },
         {u"b|B|1"_s, u"c|C|1"_s, u"a|A|1"_s}, u"000"_s},
        {"up on a block at the top stays", {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s,
         [](MappingData& m) {
             EXPECT_EQ(moveUp(m, {0, 1}), (QList<int>{0, 1}));
             return QStringList();
         },
         {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s},
        {"up packs a broken block against the top", {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s,
         [](MappingData& m) {
             // Row 0 is already at the top and stays put. Row 2 moves up to join it, giving a, c,
             // b.
             EXPECT_EQ(moveUp(m, {0, 2}), (QList<int>{0, 1}));
             return QStringList();
         },
         {u"a|A|1"_s, u"c|C|1"_s, u"b|B|1"_s}, u"000"_s},
        {"down moves a block", {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s,
         [](MappingData& m) {
             // Row c, which was below the block, ends up above it, and the block's new indexes are
             // 1 and 2.
             EXPECT_EQ(moveDown(m, {0, 1}), (QList<int>{1, 2}));
             return QStringList();
         },
         {u"c|C|1"_s, u"a|A|1"_s, u"b|B|1"_s}, u"000"_s},
        {"down on a block at the bottom stays", {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s,
         [](MappingData& m) {
             EXPECT_EQ(moveDown(m, {1, 2}), (QList<int>{1, 2}));
             return QStringList();
         },
         {u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s}, u"000"_s},
        {"reset takes the last field first and frees it", {u"メール,姓|MAIL1,NAME1|-1"_s}, u"101"_s,
         [](MappingData& m) {
             // Only the last field (NAME1) is removed and freed ("101" to "001"). The key stays
             // because a field remains.
             resetRows(m, {0}, false);
             return QStringList();
         },
         {u"メール|MAIL1|-1"_s}, u"001"_s},
        {"reset of a merge row's last field clears its key", {u"姓|name1|-1"_s}, u"100"_s,
         [](MappingData& m) {
             // The lowercase id still frees NAME1 ("100" to "000"), so the id match ignores case.
             // Once the last field is gone, the key returns to "0".
             resetRows(m, {0}, false);
             return QStringList();
         },
         {u"||0"_s}, u"000"_s},
        {"reset of a row without fields clears its key", {u"||-1"_s}, u"000"_s,
         [](MappingData& m) {
             resetRows(m, {0}, false);
             return QStringList();
         },
         {u"||0"_s}, u"000"_s},
        {"reset of an export row's one field deletes the row", {u"姓|NAME1|1"_s, u"名|NAME2|1"_s}, u"110"_s,
         [](MappingData& m) {
             // In export mode a row left with no fields is deleted outright, so both rows go and
             // both fields are freed.
             resetRows(m, {0, 1}, true);
             return QStringList();
         },
         {}, u"000"_s},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of its own grid, so no command's effects leak into
        // the next case.
        MappingData m = lists(c.grid, c.inUse);
        EXPECT_EQ(c.command(m), c.expectedMessages) << c.what;
        EXPECT_EQ(gridOf(m), c.expectedGrid) << c.what;
        EXPECT_EQ(inUseOf(m), c.expectedInUse) << c.what;
    }
}

// Rows a to f; the selected ones go together before the row at the gap, in grid order.
TEST(MappingOps, MoveRowsTo) {
    // gap is the index of the row the selection lands before, from 0 to 6, where 6 means the end.
    // places holds the selected rows' new indexes.
    struct Move {
        const char* what;
        QList<int> selected;
        int gap;
        QString order;
        QList<int> places;
    };
    const QList<Move> cases{
        {"one row down", {1}, 4, u"acdbef"_s, {3}},
        {"one row up", {4}, 1, u"aebcdf"_s, {1}},
        {"a block to the top", {2, 3, 4}, 0, u"cdeabf"_s, {0, 1, 2}},
        {"a block to the middle", {0, 1}, 4, u"cdabef"_s, {2, 3}},
        {"a block to the end", {1, 2}, 6, u"adefbc"_s, {4, 5}},
        {"scattered rows gather in grid order", {5, 1, 3}, 3, u"acbdfe"_s, {2, 3, 4}},
        {"a drop inside the block changes nothing", {1, 2, 3}, 3, u"abcdef"_s, {1, 2, 3}},
        {"a drop at the block's own edge changes nothing", {1, 2, 3}, 4, u"abcdef"_s, {1, 2, 3}},
        {"rows out of range are passed over", {9, 0, -1}, 6, u"bcdefa"_s, {5}},
    };
    for (const Move& c : cases) {
        // Each row's ids are its names in upper case, which the check below relies on.
        MappingData m = lists({u"a|A|1"_s, u"b|B|1"_s, u"c|C|1"_s, u"d|D|1"_s, u"e|E|1"_s, u"f|F|1"_s});
        EXPECT_EQ(xfer::moveRowsTo(m, c.selected, c.gap), c.places) << c.what;
        QString order;
        // A '?' is added wherever a row's ids no longer match its names, so a move that split one
        // row's cells would show up in the order string.
        for (const MappingRow& r : m.rows) order += r.names + (r.ids == r.names.toUpper() ? QString() : u"?"_s);
        EXPECT_EQ(order, c.order) << c.what << " (a row's cells stay together)";
    }
}

TEST(MappingOps, RunCheck) {
    // An empty expected string means the grid passes. A key only counts on a row that has a field,
    // and the second message wins when both checks fail.
    const QList<std::tuple<QStringList, QString>> cases{
        {{u"姓|NAME1|-1"_s, u"名|NAME2|0"_s}, QString()},
        {{u"姓|NAME1|0"_s, u"名|NAME2|0"_s}, u"キーは必須です。キーを入力してください。"_s},
        {{u"||-1"_s, u"名|NAME2|0"_s}, u"キーは必須です。キーを入力してください。"_s},  // a key without a field
        {{u"姓|NAME1|-1"_s, u"名|NAME2|-1"_s}, u"マッピングをして下さい。"_s},  // every mapped row a key
        {{u"||0"_s, u"||-1"_s}, u"マッピングをして下さい。"_s},  // both missing: this one wins
        {QStringList(), u"マッピングをして下さい。"_s},
    };
    for (const auto& [grid, expected] : cases) EXPECT_EQ(xfer::mappingCheckMessage(lists(grid)), expected) << grid.join(u' ').toStdString();
}

TEST(MappingOps, UnknownIds) {
    // The lowercase "name1" is known, so the match ignores case. Ids are split at commas, and
    // GONE, found on two rows, is reported once.
    EXPECT_EQ(xfer::unknownFieldIds(lists({u"姓|name1|0"_s, u"x|MAIL1,GONE|0"_s, u"y|GONE|0"_s})), QStringList{u"GONE"_s});
}

}  // namespace
