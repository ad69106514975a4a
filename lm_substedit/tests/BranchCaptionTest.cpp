/*
 * Checks branchCaption, which turns a branch's condition rows into its tree caption and counts
 * rows of no known use type in unknownRows. Text rows are joined with ';' and tagged by their
 * match method, ranges are worded from whichever bounds carry a method, and a yes/no row gives the
 * whole caption.
 */
#include "lm_substedit/BranchCaption.h"
#include "substitution/testing/CondRowBuilders.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using condrows::range;
using condrows::text;
using condrows::yesNo;

TEST(BranchCaption, CaptionsByKind) {
    const struct {
        QList<ReplaceCond> rows;
        QString caption;
    } cases[] = {
        {{text(u"1"_s, u"東京"_s), text(u"3"_s, u"大阪"_s)}, u"東京（部分一致）;大阪（完全一致）"_s},
        {{text(u"2"_s, u"横"_s)}, u"横（先頭一致）"_s},
        {{text(u""_s, u"x"_s), text(u"4"_s, u"y"_s)}, u""_s},  // no known method: nothing
        {{}, u""_s},
        {{range(u"N"_s, u"1"_s, 10, u"2"_s, 20)}, u"10から20まで（含まない）"_s},
        {{range(u"N"_s, u"2"_s, 0.1, u""_s, {})}, u"0.1から（含まない）"_s},
        {{range(u"N"_s, u""_s, -3.5, u"1"_s, 1e6)}, u"-3.51000000まで"_s},
        {{range(u"D"_s, u""_s, {}, u"1"_s, u"2021/12/31"_s)}, u"2021/12/31まで"_s},
        {{range(u"D"_s, u"1"_s, u"2020/01/05 10:30:00"_s, u""_s, {}), range(u"D"_s, u""_s, {}, u"2"_s, u"2021/02/03"_s)},
         u"2020/01/05から;2021/02/03まで（含まない）"_s},
        {{yesNo(1)}, u"はい"_s},
        {{text(u"1"_s, u"a"_s), yesNo(0)}, u"いいえ"_s},  // a yes/no row replaces what was there
    };
    // Every case uses known kinds only, so unknownRows stays 0 even where an empty or unknown
    // method adds nothing; a date bound with a time prints its date alone.
    for (const auto& k : cases) {
        const BranchCaption c = branchCaption(k.rows);
        EXPECT_EQ(c.text, k.caption) << k.caption.toStdString();
        EXPECT_EQ(c.unknownRows, 0);
    }
}

TEST(BranchCaption, RowsOfNoKnownKindAreCountedAndAddNothing) {
    ReplaceCond odd = text(u"1"_s, u"z"_s);
    odd.useType = u"Q"_s;
    // Each of the two Q rows counts once, while the text row still supplies the caption.
    const BranchCaption c = branchCaption({text(u"1"_s, u"a"_s), odd, odd});
    EXPECT_EQ(c.text, u"a（部分一致）"_s);
    EXPECT_EQ(c.unknownRows, 2);
}

}  // namespace
