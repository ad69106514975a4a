#include "BranchCaption.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ReplaceCond text(const QString& value, const QString& method) {
    ReplaceCond r;
    r.useType = u"S"_s;
    r.textValue = value;
    r.textMethod = method;
    return r;
}
ReplaceCond range(const QString& kind, const QVariant& lower, const QString& lowerMethod, const QVariant& upper,
                  const QString& upperMethod) {
    ReplaceCond r;
    r.useType = kind;
    r.lower = lower;
    r.lowerMethod = lowerMethod;
    r.upper = upper;
    r.upperMethod = upperMethod;
    return r;
}
ReplaceCond yesNo(int v) {
    ReplaceCond r;
    r.useType = u"B"_s;
    r.yesNo = v;
    return r;
}

TEST(BranchCaption, CaptionsByKind) {
    const struct {
        QList<ReplaceCond> rows;
        QString caption;
    } cases[] = {
        {{text(u"東京"_s, u"1"_s), text(u"大阪"_s, u"3"_s)}, u"東京（部分一致）;大阪（完全一致）"_s},
        {{text(u"横"_s, u"2"_s)}, u"横（先頭一致）"_s},
        {{text(u"x"_s, u""_s), text(u"y"_s, u"4"_s)}, u""_s},  // no known method: nothing
        {{}, u""_s},
        {{range(u"N"_s, 10, u"1"_s, 20, u"2"_s)}, u"10から20まで（含まない）"_s},
        {{range(u"N"_s, 0.1, u"2"_s, {}, u""_s)}, u"0.1から（含まない）"_s},
        {{range(u"N"_s, -3.5, u""_s, 1e6, u"1"_s)}, u"-3.51000000まで"_s},
        {{range(u"D"_s, {}, u""_s, u"2021/12/31"_s, u"1"_s)}, u"2021/12/31まで"_s},
        {{range(u"D"_s, u"2020/01/05 10:30:00"_s, u"1"_s, {}, u""_s), range(u"D"_s, {}, u""_s, u"2021/02/03"_s, u"2"_s)},
         u"2020/01/05から;2021/02/03まで（含まない）"_s},
        {{yesNo(1)}, u"はい"_s},
        {{text(u"a"_s, u"1"_s), yesNo(0)}, u"いいえ"_s},  // a yes/no row replaces what was there
    };
    for (const auto& k : cases) {
        const BranchCaption c = branchCaption(k.rows);
        EXPECT_EQ(c.text, k.caption) << k.caption.toStdString();
        EXPECT_EQ(c.unknownRows, 0);
    }
}

TEST(BranchCaption, RowsOfNoKnownKindAreCountedAndAddNothing) {
    ReplaceCond odd = text(u"z"_s, u"1"_s);
    odd.useType = u"Q"_s;
    const BranchCaption c = branchCaption({text(u"a"_s, u"1"_s), odd, odd});
    EXPECT_EQ(c.text, u"a（部分一致）"_s);
    EXPECT_EQ(c.unknownRows, 2);
}

}  // namespace
