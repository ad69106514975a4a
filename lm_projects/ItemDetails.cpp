/*
 * Fills the chooser's FlexGrid with the details of one item. Each Show function resets the grid,
 * appends rows as tab-joined text, and only afterwards colours and bolds them by row index. The
 * colouring steps therefore depend on how many rows were added before them. Heading rows carry "-"
 * in column 0, and toggleSection finds a section's rows by that mark and by the empty column 0 of
 * its detail rows. Numbers arrive as text and go through toNumber before any query.
 */
#include "lm_projects/ItemDetails.h"

#include "platform/db/Connection.h"
#include "platform/grid/FlexGrid.h"

#include <QPalette>

using namespace Qt::StringLiterals;

namespace itemdetails {
namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 125, 255);
const QColor kConditionRed(200, 0, 0);

void setColumns(grid::FlexGrid& grid, const QList<int>& widths) {
    // Rows are dropped before the column count changes, so nothing from an earlier item is left
    // behind.
    grid.setRows(0);
    grid.setCols(static_cast<int>(widths.size()));
    for (int c = 0; c < widths.size(); ++c) grid.setColWidth(c, widths.at(c));
}

// Both ranges are inclusive; a first row past the last row colours nothing.
void colour(grid::FlexGrid& grid, int firstRow, int lastRow, int firstCol, int lastCol, const QColor& color) {
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c) grid.setCellForeColor(r, c, color);
}

// A heading: button-face background and bold text over the columns given.
void heading(grid::FlexGrid& grid, int row, int firstCol, int lastCol, int boldLastCol) {
    // Taken from the palette, so heading backgrounds follow the current style.
    const QColor face = grid.palette().color(QPalette::Button);
    for (int c = firstCol; c <= lastCol; ++c) {
        grid.setCellBackColor(row, c, face);
        // Columns past boldLastCol keep normal weight; with boldLastCol 1 only the field name is
        // bold.
        grid.setCellBold(row, c, c <= boldLastCol);
    }
}

// The grid takes one tab-separated string per row, one cell per column.
void add(grid::FlexGrid& grid, const QStringList& cells) { grid.addItem(cells.join(u'\t')); }

// Text conditions use codes 1–3 and date or number bounds use 1–2; any other code is shown as it
// stands, so "4" stays "4".
QString methodLabel(const QString& code, bool textMethod) {
    if (textMethod) {
        if (code == u"1"_s) return u"部分一致"_s;
        if (code == u"2"_s) return u"前方一致"_s;
        if (code == u"3"_s) return u"完全一致"_s;
    } else {
        if (code == u"1"_s) return u"含む"_s;
        if (code == u"2"_s) return u"含まない"_s;
    }
    return code;
}

// Trimmed first, so " 12 " reads as 12; "" or "abc" fail and make the callers return early.
bool toNumber(const QString& text, int* number) {
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    return ok;
}

}  // namespace

void prepareItemGrid(grid::FlexGrid& grid, const QString& title) {
    setColumns(grid, {300, 2000, 3000});
    grid.setHeaders({QString(), title, QString()});
}

void prepareConditionGrid(grid::FlexGrid& grid) {
    setColumns(grid, {300, 1000, 1000, 1000, 2000});
    grid.setHeaders({QString(), u"フィールド名"_s, u"使用タイプ"_s, u"比較方法"_s, u"比較値"_s});
    for (int c = 1; c < grid.cols(); ++c) grid.setColWidthShowingCaption(c, grid.colWidth(c));
}

void ShowAccountDetail(grid::FlexGrid& grid, db::Connection& base, const QString& accountNo) {
    int number = 0;
    // A bad number returns before the grid is reset, so it keeps the previous item.
    if (!toNumber(accountNo, &number)) return;
    db::Recordset rs = base.query(u"select * from ACCOUNT where ACCOUNT_no= ?"_s, {number});
    // Reset only after the query, so a failed query also leaves the previous item showing.
    prepareItemGrid(grid, u"アカウント"_s);
    if (rs.eof()) return;
    const auto row = [&](const QString& label, const QString& column) { add(grid, {QString(), label, rs.text(column)}); };
    add(grid, {u"-"_s, u"メールアカウント"_s});
    row(u"アカウント名"_s, u"NAME"_s);
    row(u"送信者名"_s, u"SENDER"_s);
    row(u"送信者アドレス"_s, u"MAIL_ADDRESS"_s);
    row(u"ＳＭＴＰサーバ"_s, u"SMTP_HOST"_s);
    row(u"ＳＭＴＰポート"_s, u"SMTP_PORT"_s);
    row(u"ＰＯＰサーバ"_s, u"POP_HOST"_s);
    row(u"ＰＯＰポート"_s, u"POP_PORT"_s);
    row(u"ユーザＩＤ"_s, u"USERID"_s);
    // PSWD names the secret store's entry; the password itself is never read here.
    add(grid, {QString(), u"パスワード"_s, rs.text(u"PSWD"_s).isEmpty() ? QString() : kPasswordMask});
    add(grid, {u"-"_s, u"FAXアカウント"_s});
    row(u"会社名"_s, u"OFFICE_NAME"_s);
    row(u"所属"_s, u"OFFICE_SECTION"_s);
    row(u"役職"_s, u"OFFICE_POSITION"_s);
    row(u"電話市外局番"_s, u"AREA_NUMBER"_s);
    row(u"電話番号"_s, u"TEL_NUMBER"_s);
    // The row numbers follow the fixed layout: row 0 is the mail heading, rows 1–9 are its eight
    // fields plus the password, row 10 is the fax heading and rows 11–15 its five fields. Adding a
    // row means shifting these numbers.
    colour(grid, 1, 9, 1, 2, kRed);
    heading(grid, 10, 1, 2, 2);
    colour(grid, 11, 15, 1, 2, kBlue);
    heading(grid, 0, 1, 2, 2);
}

void ShowContentDetail(grid::FlexGrid& grid, db::Connection& book, const QString& contentNo, const QString& name) {
    int number = 0;
    if (!toNumber(contentNo, &number)) return;
    db::Recordset rs = book.query(
        u"select TEXT_CONTENT,HTML_CONTENT,DOC_FILENAME,WLM_FILENAME,ATTACH_NO from content  where content_no=?"_s, {number});
    prepareItemGrid(grid, u"コンテンツ"_s);
    if (rs.eof()) return;
    add(grid, {u"-"_s, u"コンテンツ情報"_s});
    add(grid, {QString(), u"コンテンツ名"_s, name});
    // Only non-empty parts get a row, so the number of rows varies and the colouring below counts
    // from grid.rows().
    const std::pair<const char16_t*, const char16_t*> parts[] = {{u"TEXT_CONTENT", u"テキストコンテンツ"},
                                                                 {u"HTML_CONTENT", u"HTMLコンテンツ"},
                                                                 {u"DOC_FILENAME", u"文書ファイル名"},
                                                                 {u"WLM_FILENAME", u"WEBLOOMﾌｧｲﾙ名"}};
    for (const auto& [column, label] : parts) {
        const QString value = rs.text(QString::fromUtf16(column));
        if (!value.isEmpty()) add(grid, {QString(), QString::fromUtf16(label), value});
    }
    // Red runs from the name row to the last part row; with no parts only the name row is red.
    colour(grid, 1, grid.rows() - 1, 1, 2, kRed);
    add(grid, {u"-"_s, u"添付ﾌｧｲﾙ名"_s});
    // The heading's index is kept because the attachment rows are coloured from the row after it.
    const int attachHeading = grid.rows() - 1;
    heading(grid, attachHeading, 1, 2, 2);
    const QString attachNo = rs.text(u"ATTACH_NO"_s);
    int attach = 0;
    bool any = false;
    // An empty, "0" or non-numeric attachment number means no attachments, and "無し" is shown.
    if (!attachNo.isEmpty() && attachNo != u"0"_s && toNumber(attachNo, &attach)) {
        int count = 0;
        for (db::Recordset files = book.query(u"SELECT FILENAME FROM ATTACH WHERE ATTACH_NO=? ORDER BY SEQNO"_s, {attach});
             !files.eof(); files.moveNext()) {
            ++count;
            any = true;
            // count rises even for a null filename, so the shown numbers can skip (1, 3), and such
            // a file still keeps "無し" from showing.
            if (files.value(0).isValid()) add(grid, {QString(), QString::number(count), files.value(0).toString()});
        }
    }
    if (!any) add(grid, {QString(), u"無し"_s});
    colour(grid, attachHeading + 1, grid.rows() - 1, 1, 2, kBlue);
    heading(grid, 0, 1, 2, 2);
}

void ShowConditionDetail(grid::FlexGrid& grid, db::Connection& book, const QString& selectNo) {
    // Unlike the other Show functions, the rows are cleared even for a bad number; the columns
    // from prepareConditionGrid remain.
    grid.setRows(0);
    int number = 0;
    if (!toNumber(selectNo, &number)) return;
    db::Recordset rs = book.query(
        u"SELECT FIELD_ID,USE_TYPE,S_VAL,S_METHOD,D_F_METHOD,D_F_VAL,D_T_METHOD,D_T_VAL,N_F_METHOD,N_F_VAL,N_T_METHOD,"
        u"N_T_VAL,B_VAL FROM SELECT_COND  WHERE  SELECT_COND.SELECT_NO=? ORDER BY SELECT_COND.SNO"_s,
        {number});
    bool firstColour = true;
    // With prepareConditionGrid's five columns this is 4.
    const int last = grid.cols() - 1;
    for (; !rs.eof(); rs.moveNext()) {
        const QString name =
            book.scalar(u"SELECT FIELD_NAME FROM FIELD WHERE FIELD_ID=?"_s, {rs.value(u"FIELD_ID"_s)}).toString();
        // A condition whose field has no name is skipped entirely, as is one with an unknown use
        // type.
        if (name.isEmpty()) continue;
        const QString type = rs.text(u"USE_TYPE"_s);
        QString kind;
        if (type == u"S"_s) kind = u"文字列"_s;
        else if (type == u"D"_s) kind = u"日付"_s;
        else if (type == u"N"_s) kind = u"数字"_s;
        else if (type == u"B"_s) kind = u"YESNO"_s;
        else continue;
        add(grid, {u"-"_s, name, kind});
        // The whole heading row gets the button-face background, but only the field name in column
        // 1 is bold.
        heading(grid, grid.rows() - 1, 1, last, 1);
        const int first = grid.rows();
        const auto value = [&](const char16_t* column) { return db::valueText(rs.value(QString::fromUtf16(column))); };
        if (type == u"S"_s) {
            add(grid, {QString(), QString(), QString(), methodLabel(rs.text(u"S_METHOD"_s), true), value(u"S_VAL")});
        } else if (type == u"B"_s) {
            // Any B_VAL other than "true", in any case, including an empty one, shows NO.
            const bool yes = value(u"B_VAL").toUpper() == u"TRUE"_s;
            add(grid, {QString(), QString(), QString(), yes ? u"YES"_s : u"NO"_s, u"無し"_s});
        } else {
            const bool date = type == u"D"_s;
            add(grid, {QString(), QString(), u"開始"_s, methodLabel(value(date ? u"D_F_METHOD" : u"N_F_METHOD"), false),
                       value(date ? u"D_F_VAL" : u"N_F_VAL")});
            add(grid, {QString(), QString(), u"終了"_s, methodLabel(value(date ? u"D_T_METHOD" : u"N_T_METHOD"), false),
                       value(date ? u"D_T_VAL" : u"N_T_VAL")});
            // Column 2 holds the start and end labels, aligned right.
            for (int r = first; r < grid.rows(); ++r) grid.setCellAlignment(r, 2, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Colours alternate red, blue, red over the conditions shown; skipped conditions do not
        // flip the colour.
        colour(grid, first, grid.rows() - 1, 1, last, firstColour ? kConditionRed : kBlue);
        firstColour = !firstColour;
    }
    // Column 4, the comparison value, assumes the five-column condition layout.
    for (int r = 0; r < grid.rows(); ++r) grid.setCellAlignment(r, 4, Qt::AlignLeft | Qt::AlignBottom);
}

void toggleSection(grid::FlexGrid& grid, int row) {
    if (row < 0 || row >= grid.rows()) return;
    const QString mark = grid.textMatrix(row, 0);
    // Only heading rows fold; a double-click on any other row does nothing.
    if (mark != u"-"_s && mark != u"+"_s) return;
    const bool fold = mark == u"-"_s;
    // A section ends at the next row whose column 0 is not empty, which is the next heading. For
    // example, row 10 of an account showing "-" hides rows 11–15 and becomes "+".
    for (int r = row + 1; r < grid.rows() && grid.textMatrix(r, 0).isEmpty(); ++r) grid.setRowHidden(r, fold);
    grid.setTextMatrix(row, 0, fold ? u"+"_s : u"-"_s);
}

}  // namespace itemdetails
