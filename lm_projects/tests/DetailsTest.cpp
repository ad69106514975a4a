/*
 * Tests the itemdetails functions that fill a grid::FlexGrid with an account's, a content's or a
 * condition set's details. The tests check the sections, the "-"/"+" fold markers on heading rows,
 * colours, bold and alignment, the masked password and what is shown for empty or missing items.
 * Each test fills the fixture's grid g and reads it back through cells().
 */
#include "lm_projects/tests/ProjectFixture.h"

#include "lm_projects/ItemDetails.h"

#include <QHeaderView>
#include <QPalette>

namespace {

// The colours the detail grids are expected to use, compared cell by cell below.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 125, 255);
const QColor kConditionRed(200, 0, 0);

class DetailsTest : public ProjectsTest {
protected:
    // Column texts of every row, cells joined by "|", rows by " / ".
    QString cells() {
        QStringList out;
        // Hidden rows are read as well, so a folded section still appears in the text.
        for (int r = 0; r < g.rows(); ++r) {
            QStringList row;
            for (int col = 0; col < g.cols(); ++col) row << g.textMatrix(r, col);
            out << row.join(u'|');
        }
        return out.join(u" / "_s);
    }
    // The background expected on section heading rows.
    QColor face() const { return g.palette().color(QPalette::Button); }
    grid::FlexGrid g;
};

TEST_F(DetailsTest, AnAccountShowsMailAndFaxSectionsWithThePasswordMasked) {
    db::Connection b(base);
    // A stored password is expected to show as eight asterisks, whatever its stored form.
    b.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME, SENDER, SMTP_PORT, USERID, PSWD, TEL_NUMBER) "
              u"VALUES (0, 'A', '本社', '山田', '587', 'yamada', 'lmsec:gcm1:AAAA', '03-1234')"_s);
    b.execute(u"INSERT INTO ACCOUNT (P_ACCOUNT_NO, KIND, NAME) VALUES (0, 'A', 'no password')"_s);
    itemdetails::ShowAccountDetail(g, b, u"1"_s);
    EXPECT_EQ(g.headerText(1), u"アカウント"_s);
    // Two sections make 16 rows: mail from row 0 and FAX from row 10.
    EXPECT_EQ(cells(), u"-|メールアカウント| / |アカウント名|本社 / |送信者名|山田 / |送信者アドレス| / |ＳＭＴＰサーバ| / "
                       u"|ＳＭＴＰポート|587 / |ＰＯＰサーバ| / |ＰＯＰポート| / |ユーザＩＤ|yamada / |パスワード|******** / "
                       u"-|FAXアカウント| / |会社名| / |所属| / |役職| / |電話市外局番| / |電話番号|03-1234"_s);
    EXPECT_EQ(g.cellForeColor(1, 1), kRed);
    EXPECT_EQ(g.cellForeColor(9, 2), kRed);
    EXPECT_EQ(g.cellForeColor(15, 2), kBlue);
    EXPECT_EQ(g.cellBackColor(10, 1), face());
    EXPECT_TRUE(g.cellBold(0, 2));
    EXPECT_EQ(g.colWidth(0), 300);
    itemdetails::ShowAccountDetail(g, b, u"2"_s);
    // An account with no password shows an empty cell, not asterisks.
    EXPECT_EQ(g.textMatrix(9, 2), QString());  // none stored

    // Folding: the FAX section's rows go and come back.
    itemdetails::toggleSection(g, 10);
    EXPECT_EQ(g.textMatrix(10, 0), u"+"_s);
    for (int r = 11; r <= 15; ++r) EXPECT_TRUE(g.isRowHidden(r)) << r;
    EXPECT_FALSE(g.isRowHidden(9));
    itemdetails::toggleSection(g, 10);
    EXPECT_EQ(g.textMatrix(10, 0), u"-"_s);
    EXPECT_FALSE(g.isRowHidden(15));
    // Row 3 is no heading, so toggling it changes nothing.
    itemdetails::toggleSection(g, 3);  // no heading: nothing
    EXPECT_EQ(g.textMatrix(3, 0), QString());

    // No number: the grid stays; an account that is gone: the header alone.
    itemdetails::ShowAccountDetail(g, b, QString());
    EXPECT_EQ(g.rows(), 16);
    // An unknown number clears the rows but keeps the header.
    itemdetails::ShowAccountDetail(g, b, u"99"_s);
    EXPECT_EQ(g.rows(), 0);
    EXPECT_EQ(g.headerText(1), u"アカウント"_s);
}

TEST_F(DetailsTest, AContentShowsItsPartsAndNumberedAttachments) {
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, TEXT_CONTENT, ATTACH_NO, CREATE_DATE) VALUES (1, 'こんにちは', 4, '2024/01/01')"_s);
    c.execute(u"INSERT INTO CONTENT (CONTENT_NO, DOC_FILENAME, CREATE_DATE) VALUES (2, 'a.doc', '2024/01/01')"_s);
    // Inserted out of order (3, 1, 2), the attachments are expected in number order.
    for (const auto& [seq, name] : {std::pair{3, u"c.pdf"_s}, std::pair{1, u"a.pdf"_s}, std::pair{2, u"b.pdf"_s}})
        c.execute(u"INSERT INTO ATTACH VALUES (4, ?, ?)"_s, {seq, name});
    // The label is passed in and shown exactly as given.
    itemdetails::ShowContentDetail(g, c, u"1"_s, u"挨拶[テキスト]"_s);
    EXPECT_EQ(g.headerText(1), u"コンテンツ"_s);
    EXPECT_EQ(cells(), u"-|コンテンツ情報| / |コンテンツ名|挨拶[テキスト] / |テキストコンテンツ|こんにちは / -|添付ﾌｧｲﾙ名| / "
                       u"|1|a.pdf / |2|b.pdf / |3|c.pdf"_s);
    EXPECT_EQ(g.cellForeColor(1, 1), kRed);
    EXPECT_EQ(g.cellBackColor(3, 2), face());
    EXPECT_EQ(g.cellForeColor(6, 2), kBlue);
    itemdetails::ShowContentDetail(g, c, u"2"_s, u"文書だけ[文書]"_s);
    // A content with only a document and no attachments shows "無し" in the attachment section.
    EXPECT_EQ(cells(), u"-|コンテンツ情報| / |コンテンツ名|文書だけ[文書] / |文書ファイル名|a.doc / -|添付ﾌｧｲﾙ名| / |無し|"_s);
    itemdetails::ShowContentDetail(g, c, u"3"_s, u"ない"_s);
    EXPECT_EQ(g.rows(), 0);
}

// フィールド名, 使用タイプ, 比較方法 and 比較値 show whole at the program's font.
TEST_F(DetailsTest, ConditionCaptionsShowWhole) {
    // Every column from 1 on must be at least as wide as its header's size hint.
    itemdetails::prepareConditionGrid(g);
    for (int col = 1; col < g.cols(); ++col)
        EXPECT_GE(g.columnWidth(col), g.horizontalHeader()->sectionSizeHint(col)) << g.headerText(col).toStdString();
}

TEST_F(DetailsTest, ConditionsShowOneSectionEachColouredInTurn) {
    using testing_books::addCondition;
    // Field GONE and type Q (row 5) are expected to be left out; the expected text below has
    // sections for NAME1, AGE, DM and NAME2 only.
    addCondition(c, 7, 1, u"GONE"_s, u"S"_s, {u"1"_s, u"x"_s});
    addCondition(c, 7, 2, u"NAME1"_s, u"S"_s, {u"2"_s, u"山"_s});
    addCondition(c, 7, 3, u"AGE"_s, u"N"_s, {{}, {}, {}, {}, {}, {}, u"1"_s, 10});
    addCondition(c, 7, 4, u"DM"_s, u"B"_s, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, true});
    addCondition(c, 7, 5, u"NAME2"_s, u"Q"_s, {u"1"_s, u"?"_s});
    addCondition(c, 7, 6, u"NAME2"_s, u"S"_s, {u"9"_s, u"z"_s});
    itemdetails::prepareConditionGrid(g);
    itemdetails::ShowConditionDetail(g, c, u"7"_s);
    // The field names are read from FIELD so that the expected text follows the sample book.
    const QString name1 = c.scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID='NAME1'"_s).toString();
    const QString age = c.scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID='AGE'"_s).toString();
    const QString dm = c.scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID='DM'"_s).toString();
    const QString name2 = c.scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID='NAME2'"_s).toString();
    // Code 2 is expected to show as 前方一致, while the unknown code 9 shows as it is.
    EXPECT_EQ(cells(), u"-|%1|文字列|| / |||前方一致|山 / -|%2|数字|| / ||開始|含む|10 / ||終了|| / -|%3|YESNO|| / |||YES|無し / "
                       u"-|%4|文字列|| / |||9|z"_s.arg(name1, age, dm, name2));
    // Sections alternate colours: rows 1 and 6 lie in the first and third sections, rows 3 and 8
    // in the second and fourth.
    EXPECT_EQ(g.cellForeColor(1, 1), kConditionRed);
    EXPECT_EQ(g.cellForeColor(3, 4), kBlue);
    EXPECT_EQ(g.cellForeColor(6, 3), kConditionRed);
    EXPECT_EQ(g.cellForeColor(8, 3), kBlue);
    EXPECT_EQ(g.cellBackColor(2, 4), face());
    // On a heading row only the field name is bold.
    EXPECT_TRUE(g.cellBold(2, 1));
    EXPECT_FALSE(g.cellBold(2, 2));
    EXPECT_EQ(g.cellAlignment(3, 2), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(g.cellAlignment(3, 4), Qt::AlignLeft | Qt::AlignBottom);

    // A folder without a condition set (number 0): the header alone.
    itemdetails::ShowConditionDetail(g, c, u"0"_s);
    EXPECT_EQ(g.rows(), 0);
    EXPECT_EQ(g.headerText(1), u"フィールド名"_s);
}

}  // namespace
