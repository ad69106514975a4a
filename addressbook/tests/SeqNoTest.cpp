/*
 * Tests for the named counters in the book's single SEQNO row. getfrom_seqno reads a counter,
 * update_seqno adds one, and raise_seqno lifts a counter to a given value but never lowers it.
 * Names are matched without regard to case against a fixed list of 13 counters. Any other name
 * throws db::Error before anything is written, and reading from a book whose SEQNO row is gone
 * throws seqno::MissingRow.
 */
#include "addressbook/SeqNo.h"
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SeqNo, ReadsAndRaisesOneCounter) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"b.lmdb"_s, {}));
    EXPECT_EQ(seqno::getfrom_seqno(c, u"FOLDER"_s), 0);
    // Each call adds one, and the lower-case spelling reaches the same counter, so 0 becomes 2.
    seqno::update_seqno(c, u"FOLDER"_s);
    seqno::update_seqno(c, u"folder"_s);
    EXPECT_EQ(seqno::getfrom_seqno(c, u"FOLDER"_s), 2);
    EXPECT_EQ(seqno::getfrom_seqno(c, u"SELECT_COND"_s), 0);
    EXPECT_EQ(seqno::counterNames().size(), 13);
}

TEST(SeqNo, RefusesWhatIsNoCounter) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"b.lmdb"_s, {}));
    // The table's own key column, text shaped like statement fragments, and an empty name are all
    // refused for both reading and raising.
    const QString refused[] = {u"SEQNO_ID"_s, u"FOLDER = 0, ADDRESS"_s, u"ADDRESS+1 --"_s, QString()};
    for (const QString& f : refused) {
        EXPECT_THROW(seqno::update_seqno(c, f), db::Error) << f.toStdString();
        EXPECT_THROW(seqno::getfrom_seqno(c, f), db::Error) << f.toStdString();
    }
    // ADDRESS and FOLDER are both still 0, so no refused name wrote anything.
    EXPECT_EQ(c.scalar(u"SELECT ADDRESS + FOLDER FROM SEQNO"_s).toInt(), 0);
}

TEST(SeqNo, RaisingNeverLowersACounter) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"b.lmdb"_s, {}));
    seqno::raise_seqno(c, u"replace_m"_s, 5);
    EXPECT_EQ(seqno::getfrom_seqno(c, u"REPLACE_M"_s), 5);
    // Raising to 3 leaves 5 in place.
    seqno::raise_seqno(c, u"replace_m"_s, 3);
    EXPECT_EQ(seqno::getfrom_seqno(c, u"REPLACE_M"_s), 5);
    EXPECT_THROW(seqno::raise_seqno(c, u"REPLACE_M = 0, ADDRESS"_s, 1), db::Error);
    // The refused name did not reset ADDRESS as a side effect.
    EXPECT_EQ(seqno::getfrom_seqno(c, u"ADDRESS"_s), 0);
}

TEST(SeqNo, AMissingRowFailsTheRead) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"b.lmdb"_s, {}));
    c.execute(u"DELETE FROM SEQNO"_s);
    // With no row there is no value to read, and it throws instead of returning 0.
    EXPECT_THROW(seqno::getfrom_seqno(c, u"ADDRESS"_s), seqno::MissingRow);
}

}  // namespace
