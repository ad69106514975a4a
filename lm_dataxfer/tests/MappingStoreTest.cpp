#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/tests/TransferFixture.h"

using namespace Qt::StringLiterals;

namespace {

class MappingStore : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        c = std::make_unique<db::Connection>(bookConn);
        ASSERT_TRUE(xfer::loadFieldList(*c, m).isEmpty());
    }
    xfer::MappingRow row(const QString& names, const QString& ids, const QString& key, const QString& method) {
        return {QString(), names, key, method, ids};
    }
    QStringList stored() {
        QStringList rows;
        for (db::Recordset rs = c->query(u"select * from mapping order by profile_no,seqno"_s); !rs.eof(); rs.moveNext())
            rows << QStringList{rs.text(u"PROFILE_NO"_s), rs.text(u"FIELD_ID"_s), rs.text(u"FROM_FIELD_ID"_s),
                                rs.text(u"SEQNO"_s), rs.text(u"IS_KEY"_s), rs.text(u"SET_METHOD"_s)}
                        .join(u'|');
        return rows;
    }
    // A book made elsewhere: MAPPING without its checks, so it can hold what ours never writes.
    void craftMappingTable() {
        c->execute(u"drop table mapping"_s);
        c->execute(u"create table mapping (profile_no long, field_id text(255), seqno long, from_field_id text(255), "
                   u"is_key yesno, set_method text(1))"_s);
    }

    std::unique_ptr<db::Connection> c;
    xfer::MappingData m;
};

TEST_F(MappingStore, FieldList) {
    ASSERT_EQ(m.VS_Fields.size(), 7u);
    EXPECT_EQ(m.VS_Fields[0].name, u"姓"_s);
    EXPECT_EQ(m.VS_Fields[0].size, u"20"_s);
    EXPECT_EQ(m.VS_Fields[4].id, u"AGE"_s);
    EXPECT_EQ(m.VS_Fields[4].size, u"2000"_s);  // no size
    EXPECT_EQ(m.VS_Fields[4].inUse, u"0"_s);

    // Ids that could not stand as a column name are refused, never listed.
    c->execute(u"insert into field(field_id,field_name,attr,ime,mail_address_flg,fax_no_flg,disp_seqno) "
               u"values('A]) OR 1=1 --','x','T','0','0','0',8)"_s);
    c->execute(u"insert into field(field_id,field_name,attr,ime,mail_address_flg,fax_no_flg,disp_seqno) "
               u"values('NAME 3','y','T','0','0','0',9)"_s);
    const QStringList refused = xfer::loadFieldList(*c, m);
    EXPECT_EQ(refused, (QStringList{u"A]) OR 1=1 --"_s, u"NAME 3"_s}));
    EXPECT_EQ(m.VS_Fields.size(), 7u);
    EXPECT_EQ(xfer::refusedFieldsMessage(refused),
              u"このデータベースのフィールドID「A]) OR 1=1 --」「NAME 3」は使えません。その項目は一覧に出しません。"_s);
}

TEST_F(MappingStore, GridRowsBecomeRows) {
    // Four source columns, two mapped; one merge row set to overwrite, one to set when empty.
    m.rows = {row(u"姓,名"_s, u"NAME1,NAME2"_s, u"-1"_s, u"2"_s), row({}, {}, u"0"_s, u"2"_s),
             row(u"メール"_s, u"MAIL1"_s, u"0"_s, u"1"_s), row({}, {}, u"0"_s, u"2"_s)};
    c->execute(u"insert into mapping values(3,'NOTE',1,'1',0,'0')"_s);  // the old mapping goes
    c->execute(u"insert into mapping values(4,'NOTE',1,'1',0,'0')"_s);  // another profile's stays
    // Every grid row is stored, a source column without fields with an empty FIELD_ID.
    EXPECT_EQ(xfer::writeMapping(*c, 3, m), 0);
    EXPECT_EQ(stored(), (QStringList{u"3|NAME1,NAME2|1|1|True|1"_s, u"3||2|2|False|1"_s, u"3|MAIL1|3|3|False|0"_s,
                                     u"3||4|4|False|1"_s, u"4|NOTE|1|1|False|0"_s}));

    // Loaded back onto a grid of four columns, each row finds its own place and reads as it was written.
    xfer::MappingData back = m;
    for (auto& f : back.VS_Fields) f.inUse = u"0"_s;
    back.rows.assign(4, xfer::MappingRow());
    EXPECT_TRUE(xfer::loadStoredMapping(back, xfer::readStoredMapping(*c, 3)).isEmpty());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.rows[i].names, m.rows[i].names) << i;
        EXPECT_EQ(back.rows[i].ids, m.rows[i].ids) << i;
        EXPECT_EQ(back.rows[i].key, m.rows[i].key) << i;
        EXPECT_EQ(back.rows[i].method, m.rows[i].method) << i;
    }
}

TEST_F(MappingStore, ABookThatRefusesAnEmptyFieldIdKeepsTheMappedRows) {
    // Books made before MAPPING.FIELD_ID took '' still refuse it: those rows are left out, the others stored,
    // and the grid reads back with the columns left out as new rows.
    c->execute(u"drop table mapping"_s);
    c->execute(u"CREATE TABLE MAPPING (PROFILE_NO LONG NOT NULL,FIELD_ID TEXT(32) NOT NULL,SEQNO LONG NOT NULL,"
               u"FROM_FIELD_ID TEXT(32) NOT NULL,IS_KEY YESNO NOT NULL,SET_METHOD TEXT(1) NOT NULL)"_s);
    m.rows = {row(u"姓,名"_s, u"NAME1,NAME2"_s, u"-1"_s, u"2"_s), row({}, {}, u"0"_s, u"2"_s),
             row(u"メール"_s, u"MAIL1"_s, u"0"_s, u"1"_s), row({}, {}, u"0"_s, u"2"_s)};
    EXPECT_EQ(xfer::writeMapping(*c, 3, m), 2);
    EXPECT_EQ(stored(), (QStringList{u"3|NAME1,NAME2|1|1|True|1"_s, u"3|MAIL1|3|3|False|0"_s}));
    xfer::MappingData back = m;
    back.rows.assign(4, xfer::MappingRow());
    EXPECT_TRUE(xfer::loadStoredMapping(back, xfer::readStoredMapping(*c, 3)).isEmpty());
    EXPECT_EQ(back.rows[0].ids, u"NAME1,NAME2"_s);
    EXPECT_EQ(back.rows[1].ids, QString());
    EXPECT_EQ(back.rows[2].ids, u"MAIL1"_s);
}

TEST_F(MappingStore, ExportRowsAndTheLengthOfFieldId) {
    // Export rows carry "1" as their key flag and set method.
    const QString longRow = u"NAME1,NAME2,MAIL1,BIRTH,AGE,DM,NOTE"_s;  // 35 characters
    m.rows = {row(u"姓"_s, u"NAME1"_s, u"1"_s, u"1"_s), row(u"x"_s, longRow, u"1"_s, u"1"_s), row(u"備考"_s, u"NOTE"_s, u"1"_s, u"1"_s)};
    EXPECT_EQ(xfer::writeMapping(*c, 7, m), 1);
    EXPECT_EQ(stored(), (QStringList{u"7|NAME1|1|1|True|0"_s, u"7|NOTE|3|3|True|0"_s}));
    // Even where the book would take it, a row longer than FIELD_ID holds is not written.
    craftMappingTable();
    EXPECT_EQ(xfer::writeMapping(*c, 7, m), 1);
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(MappingStore, ExportMappingOnAChangedBook) {
    craftMappingTable();
    const QString overLong = u"NAME1_WITH_AN_ID_LONGER_THAN_32_CHARACTERS"_s;
    for (const auto& [ids, seq] : QList<std::pair<QString, int>>{{u"MAIL1"_s, 2},
                                                                 {u"NAME1,GONE,name2"_s, 1},
                                                                 {overLong, 3},
                                                                 {u"NOTE\"; DROP TABLE ADDRESS; --"_s, 4}})
        c->execute(u"insert into mapping values(5,?,?,?,-1,'1')"_s, {ids, seq, QString::number(seq)});
    const QStringList refused = xfer::loadExportMapping(m, xfer::readStoredMapping(*c, 5));
    EXPECT_EQ(refused, (QStringList{u"GONE"_s, overLong, u"NOTE\"; DROP TABLE ADDRESS; --"_s}));
    ASSERT_EQ(m.rows.size(), 2u);  // rows left without a field are not made
    EXPECT_EQ(m.rows[0].names, u"姓,名"_s);
    EXPECT_EQ(m.rows[0].ids, u"NAME1,name2"_s);
    EXPECT_EQ(m.rows[0].key, QString());
    EXPECT_EQ(m.rows[0].method, QString());
    EXPECT_EQ(m.rows[1].names, u"メール"_s);
    for (size_t f : {0u, 1u, 2u}) EXPECT_EQ(m.VS_Fields[f].inUse, u"-1"_s) << f;
    EXPECT_EQ(m.VS_Fields[6].inUse, u"0"_s);

    // The merge and import load refuses the same way.
    xfer::MappingData merge;
    ASSERT_TRUE(xfer::loadFieldList(*c, merge).isEmpty());
    merge.rows.resize(4);
    EXPECT_EQ(xfer::loadStoredMapping(merge, xfer::readStoredMapping(*c, 5)), refused);
    EXPECT_EQ(merge.rows[0].ids, u"NAME1,name2"_s);
    EXPECT_EQ(merge.rows[2].ids, QString());
    EXPECT_EQ(merge.rows[3].ids, QString());
}

// Whether leaving the grid would drop anything: compared with the stored rows as the grid shows them.
TEST_F(MappingStore, GridComparedWithTheStoredMapping) {
    c->execute(u"insert into mapping values(1,'MAIL1',1,'1',-1,'1')"_s);
    c->execute(u"insert into mapping values(1,'NAME1,NAME2',3,'3',0,'0')"_s);
    xfer::MappingData shown = m;
    ASSERT_TRUE(xfer::loadSourceMapping(shown, xfer::readStoredMapping(*c, 1)).isEmpty());
    ASSERT_EQ(shown.rows.size(), 3u);
    using Edit = std::function<void(std::vector<xfer::MappingRow>&)>;
    const struct {
        const char* name;
        Edit edit;
        bool merge, import;  // differs in each mode
    } cases[] = {
        {"as shown", [](auto&) {}, false, false},
        {"a wider source: rows without fields after", [](auto& r) { r.resize(6); }, false, false},
        {"a key ticked on a row without fields", [](auto& r) { r[1].key = u"-1"_s; }, false, false},
        {"a set method changed", [](auto& r) { r[2].method = u"2"_s; }, true, false},
        {"a key taken off", [](auto& r) { r[0].key = u"0"_s; }, true, true},
        {"a field taken off", [](auto& r) { r[2].ids = u"NAME1"_s; }, true, true},
        {"a field on another column", [](auto& r) { std::swap(r[1], r[2]); }, true, true},
        {"no rows", [](auto& r) { r.clear(); }, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        xfer::MappingData grid = shown;
        k.edit(grid.rows);
        EXPECT_EQ(xfer::differsFromStored(*c, 1, grid, xfer::MergeMode), k.merge);
        EXPECT_EQ(xfer::differsFromStored(*c, 1, grid, xfer::ImportMode), k.import);
    }

    // Export rows: their fields and order count, not the key or method cells; no profile stores none.
    xfer::MappingData rows = m;
    ASSERT_TRUE(xfer::loadExportMapping(rows, xfer::readStoredMapping(*c, 1)).isEmpty());
    EXPECT_FALSE(xfer::differsFromStored(*c, 1, rows, xfer::ExportMode));
    rows.rows[0].key = u"1"_s;
    rows.rows[1].method = u"2"_s;
    EXPECT_FALSE(xfer::differsFromStored(*c, 1, rows, xfer::ExportMode));
    std::swap(rows.rows[0], rows.rows[1]);
    EXPECT_TRUE(xfer::differsFromStored(*c, 1, rows, xfer::ExportMode));
    EXPECT_TRUE(xfer::differsFromStored(*c, 2, rows, xfer::ExportMode));
    EXPECT_FALSE(xfer::differsFromStored(*c, 2, xfer::MappingData{}, xfer::ExportMode));
}

}  // namespace
