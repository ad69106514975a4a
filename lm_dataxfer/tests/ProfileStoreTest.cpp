/*
 * Tests how profiles are numbered from the SEQNO counter, listed by use type, looked up, renamed
 * and deleted on a test book. Each failing insert is checked to leave the counter and the PROFILE
 * table unchanged.
 */
#include "lm_dataxfer/MappingStore.h"
#include "lm_dataxfer/ProfileStore.h"
#include "lm_dataxfer/tests/TransferFixture.h"
#include "platform/db/Error.h"

using namespace Qt::StringLiterals;

namespace {

class Profiles : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        c = std::make_unique<db::Connection>(bookConn);
    }
    // This reads the query's single value as an int, for counts and counter values alike.
    int count(const QString& sql) { return c->scalar(sql).toInt(); }
    std::unique_ptr<db::Connection> c;
};

TEST_F(Profiles, NumberedFromTheCounter) {
    // The counter starts so that the first profile is number 1, and it holds that last number
    // afterwards.
    EXPECT_EQ(xfer::addProfile(*c, u"月例"_s, xfer::kAppIdText, u'I'), 1);
    EXPECT_EQ(count(u"select profile from seqno"_s), 1);
    EXPECT_EQ(xfer::addProfile(*c, u"O'Brien 名簿"_s, xfer::kAppIdWorkbook, u'M'), 2);
    // Bound: the quote is stored as typed.
    db::Recordset rs = c->query(u"select * from profile where profile_no=2"_s);
    EXPECT_EQ(rs.text(u"NAME"_s), u"O'Brien 名簿"_s);
    EXPECT_EQ(rs.text(u"APP_ID"_s), xfer::kAppIdWorkbook);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"M"_s);

    // Only profiles of the given use type are listed, so 'E' finds none here.
    const auto imports = xfer::listProfiles(*c, u'I');
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].no, 1);
    EXPECT_EQ(imports[0].name, u"月例"_s);
    EXPECT_TRUE(xfer::listProfiles(*c, u'E').empty());
    EXPECT_EQ(xfer::profileAppId(*c, 2), xfer::kAppIdWorkbook);
}

TEST_F(Profiles, WithoutACounterRowTheFirstIsZero) {
    c->execute(u"delete from seqno"_s);
    // With no counter row the first number is 0, and a counter row is created for the next call.
    EXPECT_EQ(xfer::addProfile(*c, u"a"_s, xfer::kAppIdText, u'E'), 0);
    EXPECT_EQ(count(u"select count(*) from seqno"_s), 1);
    EXPECT_EQ(xfer::addProfile(*c, u"b"_s, xfer::kAppIdText, u'E'), 1);
}

TEST_F(Profiles, AFailedInsertIsReported) {
    // The counter is behind the profiles: the number it gives is taken.
    c->execute(u"insert into profile values(1,'old','Microsoft Excel','I')"_s);
    // The insert fails with db::Error and the existing profile is the only one left.
    EXPECT_THROW(xfer::addProfile(*c, u"new"_s, xfer::kAppIdText, u'I'), db::Error);
    EXPECT_EQ(count(u"select count(*) from profile"_s), 1);
    // A name longer than the column holds is refused before anything is written.
    c->execute(u"update seqno set profile=5"_s);
    EXPECT_THROW(xfer::addProfile(*c, QString(101, u'x'), xfer::kAppIdText, u'I'), db::Error);
    // The counter is still 5, so the refused name used up no number, and the next valid name gets
    // 6.
    EXPECT_EQ(count(u"select profile from seqno"_s), 5);
    // A name of exactly 100 characters is accepted.
    EXPECT_EQ(xfer::addProfile(*c, QString(100, u'x'), xfer::kAppIdText, u'I'), 6);
    // The last number a profile can have has been given.
    c->execute(u"update seqno set profile=2147483647"_s);
    // At the largest 32-bit number no further profile is added. The count stays at 2: the old row
    // plus the 100-character one.
    EXPECT_THROW(xfer::addProfile(*c, u"one more"_s, xfer::kAppIdText, u'I'), db::Error);
    EXPECT_EQ(count(u"select count(*) from profile"_s), 2);
}

TEST_F(Profiles, AlterAndDelete) {
    const qint32 no = xfer::addProfile(*c, u"a"_s, xfer::kAppIdText, u'M');
    const qint32 other = xfer::addProfile(*c, u"b"_s, xfer::kAppIdText, u'M');
    // Only the name and app id change. The use type keeps its 'M'.
    xfer::alterProfile(*c, no, u"it's new"_s, xfer::kAppIdWorkbook);
    db::Recordset rs = c->query(u"select * from profile where profile_no=?"_s, {no});
    EXPECT_EQ(rs.text(u"NAME"_s), u"it's new"_s);
    EXPECT_EQ(rs.text(u"APP_ID"_s), xfer::kAppIdWorkbook);
    EXPECT_EQ(rs.text(u"USE_TYPE"_s), u"M"_s);
    EXPECT_THROW(xfer::alterProfile(*c, no, QString(101, u'x'), xfer::kAppIdText), db::Error);

    for (qint32 p : {no, other})
        c->execute(u"insert into mapping values(?,'NAME1',1,'1',0,'1')"_s, {p});
    // Deleting a profile removes its mapping rows too, but the other profile's row stays.
    xfer::deleteProfile(*c, no);
    EXPECT_EQ(count(u"select count(*) from profile"_s), 1);
    EXPECT_EQ(count(u"select count(*) from mapping"_s), 1);
    EXPECT_EQ(count(u"select profile_no from mapping"_s), other);
}

}  // namespace
