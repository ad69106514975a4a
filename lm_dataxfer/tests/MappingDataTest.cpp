#include "lm_dataxfer/MappingData.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using xfer::MappingData;

namespace {

MappingData withFields() {
    MappingData m;
    m.VS_Fields = {{u"姓"_s, u"NAME1"_s, u"20"_s, u"T"_s}, {u"名"_s, u"NAME2"_s, u"20"_s, u"T"_s},
                   {u"メール"_s, u"MAIL1"_s, u"100"_s, u"T"_s}};
    m.rows.resize(4);
    return m;
}

TEST(MappingData, StoredRowsGoToTheirGridRows) {
    MappingData m = withFields();
    // SEQNO 2 waits for row 2; row 1 keeps a new row's cells; an id the book lacks gets no name.
    xfer::loadStoredMapping(m, {{u"name1,Name2"_s, 2, true, u"0"_s}, {u"MAIL1,GONE"_s, 3, false, u"1"_s},
                                {u"MAIL1"_s, 9, false, u"1"_s}});
    EXPECT_EQ(m.rows[0].ids, QString());
    EXPECT_EQ(m.rows[0].key, u"0"_s);
    EXPECT_EQ(m.rows[0].method, u"2"_s);
    EXPECT_EQ(m.rows[1].ids, u"name1,Name2"_s);
    EXPECT_EQ(m.rows[1].names, u"姓,名"_s);
    EXPECT_EQ(m.rows[1].key, u"-1"_s);
    EXPECT_EQ(m.rows[1].method, u"1"_s);
    EXPECT_EQ(m.rows[2].names, u"メール"_s);
    EXPECT_EQ(m.rows[2].method, u"2"_s);
    EXPECT_EQ(m.rows[3].ids, QString());
    for (const auto& f : m.VS_Fields) EXPECT_EQ(f.inUse, u"-1"_s) << f.id.toStdString();
}

TEST(MappingData, ClearingARowFreesItsFields) {
    MappingData m = withFields();
    xfer::loadStoredMapping(m, {{u"NAME1,NAME2"_s, 1, false, u"1"_s}, {u"MAIL1"_s, 2, false, u"1"_s}});
    m.clear_row_mapping(0);
    EXPECT_EQ(m.rows[0].names, QString());
    EXPECT_EQ(m.rows[0].ids, QString());
    EXPECT_EQ(m.VS_Fields[0].inUse, u"0"_s);
    EXPECT_EQ(m.VS_Fields[1].inUse, u"0"_s);
    EXPECT_EQ(m.VS_Fields[2].inUse, u"-1"_s);
    m.clear_row_mapping(-1);  // ignored
    m.clear_row_mapping(7);
}

// Before a source is chosen the grid gets a row per stored source column up to the last one stored;
// a SEQNO no grid could have makes no rows.
TEST(MappingData, AStoredMappingMakesItsRowsBeforeTheSource) {
    MappingData m = withFields();
    m.rows.clear();
    const QStringList refused = xfer::loadSourceMapping(
        m, {{u"MAIL1"_s, 1, true, u"0"_s}, {u"NAME1,GONE"_s, 3, false, u"1"_s}, {u"NAME2"_s, 0, false, u"1"_s},
            {u"NAME2"_s, xfer::kStoredColumnsShown + 1, false, u"1"_s}});
    ASSERT_EQ(m.rows.size(), 3u);
    EXPECT_EQ(m.rows[0].names, u"メール"_s);
    EXPECT_EQ(m.rows[0].key, u"-1"_s);
    EXPECT_EQ(m.rows[1].ids, QString());  // a new row's cells
    EXPECT_EQ(m.rows[1].method, u"2"_s);
    EXPECT_EQ(m.rows[2].ids, u"NAME1"_s);
    EXPECT_EQ(refused, QStringList{u"GONE"_s});
    EXPECT_EQ(m.VS_Fields[1].inUse, u"0"_s);  // NAME2 stands on no row

    xfer::loadSourceMapping(m, {});
    EXPECT_TRUE(m.rows.empty());
}

}  // namespace
