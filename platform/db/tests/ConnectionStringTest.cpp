/*
 * Checks that db::ConnectionString::parse splits semicolon-separated key=value text, matching keys
 * regardless of case. It also checks that makeConnectionString writes a path so that parsing gives
 * the same path back, whatever characters it holds.
 */
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ConnectionString, ReadsTheSystemsForms) {
    const auto main = db::ConnectionString::parse(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/a/data/顧客.lmdb;Jet OLEDB:Database Password=tqbrmuxopa"_s);
    EXPECT_EQ(main.dataSource(), u"/home/a/data/顧客.lmdb"_s);
    // The key is asked for in lower case, so lookup ignores case.
    EXPECT_EQ(main.value(u"jet oledb:database password"_s), u"tqbrmuxopa"_s);
    // The builder's form: a blank after the semicolon and one at the end.
    const auto builder = db::ConnectionString::parse(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/x.lmdb; Jet OLEDB:Database Password=pw;"_s);
    EXPECT_EQ(builder.dataSource(), u"/tmp/x.lmdb"_s);
    EXPECT_EQ(builder.value(u"Jet OLEDB:Database Password"_s), u"pw"_s);
    // An absent key gives a null QString, not an error.
    EXPECT_EQ(builder.value(u"Missing"_s), QString());
}

TEST(ConnectionString, APathCannotAddProperties) {
    // Each path holds a character that, written bare, would end the value, start a new key, open a
    // quote or be trimmed.
    const QString paths[] = {u"/tmp/a;Data Source=/etc/passwd"_s, u"/tmp/x=y.lmdb"_s, u"/tmp/\"q\".lmdb"_s,
                             u"/tmp/it's.lmdb"_s, u" /tmp/lead.lmdb "_s};
    for (const QString& p : paths) {
        const QString text = db::makeConnectionString(p, u"pw"_s);
        const auto cs = db::ConnectionString::parse(text);
        EXPECT_EQ(cs.dataSource(), p) << text.toStdString();
        EXPECT_EQ(cs.value(u"Jet OLEDB:Database Password"_s), u"pw"_s);
    }
}

TEST(ConnectionString, RefusesBrokenText) {
    // An unclosed quote and a segment with no '=' both throw db::Error.
    EXPECT_THROW(db::ConnectionString::parse(u"Data Source=\"/tmp/open"_s), db::Error);
    EXPECT_THROW(db::ConnectionString::parse(u"Provider=x;garbage;Data Source=/y"_s), db::Error);
}

}  // namespace
