/*
 * Checks the table layout of a freshly made book against a written-out catalogue, the rows a new
 * book starts with, and which required text columns accept the empty string. describe turns the
 * catalog's column and key lists into one comparable string per table, so any change of type,
 * size, NOT NULL flag, column order or key shows up as a string difference. Books come from
 * testing_books::makeBook. An empty field list gives the bare schema, while the default list adds
 * the NAME1 and NOTE columns that the third test inserts into. The empty-string probe covers every
 * table the catalog reports, not a fixed list.
 */
#include "addressbook/testing/BookFixture.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One column as "NAME TYPE" with " NN" when NOT NULL; the key as "PK(..)" or "U(..)".
QString describe(db::Connection& c, const QString& table) {
    // Columns are listed in the order the catalog returns them, so the expected strings also fix
    // the column order.
    QStringList parts;
    for (const db::JetColumn& col : db::catalog::columns(c, table)) {
        QString type = db::jetTypeWord(col.type);
        // Only text columns show a size; for example, a 20-character required text column reads
        // "NAME TEXT(20) NN", while numeric, date and memo columns show only their type word.
        if (col.type == db::JetType::Text) type += u"(%1)"_s.arg(col.size);
        parts << col.name + u' ' + type + (col.notNull ? u" NN"_s : QString());
    }
    // Keys follow all the columns. A primary key is written "PK(...)" and any other key "U(...)",
    // with its columns joined by bare commas, as in "U(SENDBOX_NO,ADDRESS_NO)".
    for (const db::catalog::Key& k : db::catalog::keys(c, table))
        parts << (k.primary ? u"PK("_s : u"U("_s) + k.columns.join(u',') + u')';
    return parts.join(u", "_s);
}

TEST(AddressSchema, TablesAreBuiltAsDefined) {
    QTemporaryDir dir;
    // With an empty field list, ADDRESS holds only its key column, as the expected row shows.
    db::Connection c(testing_books::makeBook(dir, u"book.lmdb"_s, {}));
    const struct {
        QString table, columns;
    } expected[] = {
        {u"PROJECT"_s, u"PRJ_NO LONG NN, P_PRJNO LONG NN, KIND TEXT(1) NN, NAME TEXT(20) NN, PK(PRJ_NO)"_s},
        {u"PRJ_DETAIL"_s, u"PRJ_NO LONG NN, SYORI_NO LONG NN, SYORI TEXT(10) NN, SYURUI TEXT(20) NN, NAIYOU_NO LONG, "
                          u"NAIYOU TEXT(100)"_s},
        {u"ADDRESS"_s, u"ADDRESS_NO LONG NN, PK(ADDRESS_NO)"_s},
        {u"ADDRESS_INFO"_s, u"ADDRESS_NO LONG NN, MARK YESNO NN, CREATE_DATE DATE NN, UPDATE_DATE DATE, "
                            u"STATUS TEXT(1), PK(ADDRESS_NO)"_s},
        {u"C_FOLDER"_s, u"C_FOLDER_NO LONG NN, P_C_FOLDER_NO LONG NN, KIND TEXT(1) NN, C_FOLDER_NAME TEXT(100) NN, "
                        u"CONTENT_NO LONG NN, PK(C_FOLDER_NO)"_s},
        {u"CONTENT"_s, u"CONTENT_NO LONG, NAME TEXT(100), SUBJECT TEXT(200), TEXT_CONTENT MEMO, HTML_CONTENT MEMO, "
                       u"DOC_FILENAME TEXT(255), WLM_FILENAME TEXT(255), ATTACH_NO LONG, CREATE_DATE DATE NN, "
                       u"UPDATE_DATE DATE, PK(CONTENT_NO)"_s},
        {u"FIELD"_s, u"FIELD_ID TEXT(32) NN, FIELD_NAME TEXT(100) NN, ATTR TEXT(1) NN, FIELD_SIZE LONG, IME TEXT(1) NN, "
                     u"MAIL_ADDRESS_FLG TEXT(1), FAX_NO_FLG TEXT(1), DISP_SEQNO LONG NN, HIDDEN YESNO, COLSIZE LONG, "
                     u"PK(FIELD_ID)"_s},
        {u"FOLDER"_s, u"FOLDER_NO LONG NN, P_FOLDER_NO LONG NN, FOLDER_NAME TEXT(100) NN, COMMENT MEMO, "
                      u"SELECT_NO LONG NN, SELECT_MODE TEXT(8)"_s},
        {u"INFO"_s, u"DB_CODE TEXT(16) NN, VERSION LONG NN, REV LONG NN, PSWD TEXT(128), CREATEDB_DATE DATE NN, "
                    u"UPDATEDB_DATE DATE, PK(DB_CODE)"_s},
        {u"LABELSETTING"_s, u"SETID TEXT(32) NN, FIELD_ID TEXT(32), PRN_ATTR TEXT(16), PK(SETID)"_s},
        {u"MAPPING"_s, u"PROFILE_NO LONG NN, FIELD_ID TEXT(32) NN, SEQNO LONG NN, FROM_FIELD_ID TEXT(32) NN, "
                       u"IS_KEY YESNO NN, SET_METHOD TEXT(1) NN"_s},
        {u"PROFILE"_s, u"PROFILE_NO LONG NN, NAME TEXT(100) NN, APP_ID TEXT(16) NN, USE_TYPE TEXT(1) NN, "
                       u"PK(PROFILE_NO)"_s},
        {u"REPLACE"_s, u"REPLACE_NO LONG NN, P_REPLACE_NO LONG NN, KIND TEXT(1) NN, TITLE TEXT(100) NN, COMMENT MEMO, "
                       u"REPLACE_M_NO LONG NN, PK(REPLACE_NO)"_s},
        {u"REPLACE_COND"_s, u"REPLACE_COND_NO LONG NN, SNO LONG NN, USE_TYPE TEXT(1) NN, S_METHOD TEXT(1), "
                            u"S_VAL TEXT(100), D_F_METHOD TEXT(1), D_F_VAL DATE, D_T_METHOD TEXT(1), D_T_VAL DATE, "
                            u"N_F_METHOD TEXT(1), N_F_VAL DOUBLE, N_T_METHOD TEXT(1), N_T_VAL DOUBLE, B_VAL YESNO, "
                            u"REPLACE_NO LONG, U(REPLACE_COND_NO,SNO,REPLACE_NO)"_s},
        {u"REPLACE_M"_s, u"REPLACE_M_NO LONG NN, P_REPLACE_M_NO LONG NN, USE_TYPE TEXT(1) NN, FIELD_ID TEXT(32), "
                         u"REPLACE_COND_TYPE TEXT(1), REPLACE_COND_NO LONG, REPLACE_TITLE TEXT(100), "
                         u"REPLACE_TYPE TEXT(1), R_FIELD_ID TEXT(32), R_TEXT MEMO, R_TEXT_FILENAME TEXT(255), "
                         u"R_IMAGE_FILENAME TEXT(255), R_MMEDIA_FILENAME TEXT(255), REPLACE_NO LONG NN"_s},
        {u"SELECT_COND"_s, u"SELECT_NO LONG NN, SNO LONG NN, FIELD_ID TEXT(32) NN, USE_TYPE TEXT(1) NN, "
                           u"S_METHOD TEXT(1), S_VAL TEXT(100), D_F_METHOD TEXT(1), D_F_VAL DATE, D_T_METHOD TEXT(1), "
                           u"D_T_VAL DATE, N_F_METHOD TEXT(1), N_F_VAL DOUBLE, N_T_METHOD TEXT(1), N_T_VAL DOUBLE, "
                           u"B_VAL YESNO"_s},
        {u"SENDBOX"_s, u"SENDBOX_NO LONG NN, CONTENT_TYPE TEXT(1) NN, SUBJECT TEXT(200) NN, SEND_DATE DATE NN, "
                       u"ALL_COUNT LONG NN, ERR_COUNT LONG NN, CONTENT_NO LONG NN, USE_CONTENT TEXT(8) NN, "
                       u"ACCOUNT_NO LONG NN, PK(SENDBOX_NO)"_s},
        {u"SENDLOG"_s, u"SENDBOX_NO LONG NN, ADDRESS_NO LONG NN, SEND_DATE DATE NN, TO_NAME TEXT(100), "
                       u"TO_ADDRESS TEXT(100), STATUS TEXT(1), RETRYABLE TEXT(1), DETAIL_CODE TEXT(8), "
                       u"FAX_REQUESTNO LONG, U(SENDBOX_NO,ADDRESS_NO)"_s},
        {u"SEQNO"_s, u"SEQNO_ID TEXT(9) NN, ADDRESS LONG NN, FOLDER LONG NN, SELECT_COND LONG NN, REPLACE LONG NN, "
                     u"REPLACE_M LONG NN, REPLACE_COND LONG NN, PROFILE LONG NN, MAPPING LONG NN, C_FOLDER LONG NN, "
                     u"CONTENT LONG NN, PRJ_NO LONG NN, SENDBOX LONG NN, SENDLOG LONG NN, PK(SEQNO_ID)"_s},
        {u"ATTACH"_s, u"ATTACH_NO LONG NN, SEQNO LONG NN, FILENAME TEXT(255) NN, U(ATTACH_NO,SEQNO)"_s},
    };
    // Collects the table names while walking the expected list, so the final check compares the
    // whole catalog, including any extra table, against this order.
    QStringList order;
    for (const auto& t : expected) {
        order << t.table;
        // Streaming the table name makes each failure name the table that differs.
        EXPECT_EQ(describe(c, t.table), t.columns) << t.table.toStdString();
    }
    EXPECT_EQ(db::catalog::tables(c), order);  // the creation order
}

TEST(AddressSchema, FirstRows) {
    QTemporaryDir dir;
    db::Connection c(testing_books::makeBook(dir, u"book.lmdb"_s, {}));
    db::Recordset info = c.query(u"SELECT * FROM INFO"_s);
    // INFO must hold exactly one row: the book's own code, version 1, revision 0, no password and
    // today's date as text.
    ASSERT_FALSE(info.eof());
    EXPECT_EQ(info.text(u"DB_CODE"_s), u"LUMARO"_s);
    EXPECT_EQ(info.value(u"VERSION"_s), QVariant(1));
    EXPECT_EQ(info.value(u"REV"_s), QVariant(0));
    EXPECT_TRUE(info.value(u"PSWD"_s).isNull());
    EXPECT_EQ(info.text(u"CREATEDB_DATE"_s), QDate::currentDate().toString(u"yyyy/MM/dd"_s));
    info.moveNext();
    EXPECT_TRUE(info.eof());

    db::Recordset seq = c.query(u"SELECT * FROM SEQNO"_s);
    ASSERT_FALSE(seq.eof());
    // SEQNO has 14 columns: the id at index 0 and 13 counters, which is why the loop starts at 1
    // and expects each counter to be 0.
    ASSERT_EQ(seq.fieldCount(), 14);
    EXPECT_EQ(seq.text(u"SEQNO_ID"_s), u"00000000"_s);
    for (int i = 1; i < 14; ++i) EXPECT_EQ(seq.value(i), QVariant(0)) << seq.fieldName(i).toStdString();
    seq.moveNext();
    EXPECT_TRUE(seq.eof());
}

TEST(AddressSchema, NullableTextsTakeTheEmptyStringAndRequiredOnesDoNot) {
    QTemporaryDir dir;
    // The default field list is used here, so ADDRESS has the NAME1 and NOTE columns inserted
    // below.
    db::Connection c(testing_books::makeBook(dir, u"book.lmdb"_s));
    // These two inserts put empty strings into nullable text columns outside any transaction; an
    // exception from either fails the test before the probe starts.
    c.execute(u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NOTE) VALUES (1, '', '')"_s);
    c.execute(u"INSERT INTO SENDLOG (SENDBOX_NO, ADDRESS_NO, SEND_DATE, TO_NAME) VALUES (1, 1, '2026/12/14', '')"_s);

    // Every required text of every table, tried with '' in a row whose other required columns are filled
    // (and with 'x', so that only the empty string decides); nothing is kept.
    QStringList takesEmpty, refusesEmpty;
    // Walks whatever tables the catalog reports, so the two expected lists below must name every
    // required text column of every table.
    for (const QString& table : db::catalog::tables(c)) {
        const QList<db::JetColumn> cols = db::catalog::columns(c, table);
        for (const db::JetColumn& tried : cols) {
            // Only NOT NULL text and memo columns are probed; nullable columns and other types are
            // skipped.
            if (!tried.notNull || (tried.type != db::JetType::Text && tried.type != db::JetType::Memo)) continue;
            // Builds one INSERT naming only the NOT NULL columns. The probed column gets the given
            // text and the others get fillers: 'y' for text, a date string, 0 for yes/no and 7 for
            // any other type.
            const auto accepts = [&](const QString& text) {
                QStringList names;
                db::Params values;
                for (const db::JetColumn& col : cols) {
                    if (!col.notNull) continue;
                    names << col.name;
                    if (col.name == tried.name) values << text;
                    else if (col.type == db::JetType::Text || col.type == db::JetType::Memo) values << u"y"_s;
                    else if (col.type == db::JetType::Date) values << u"2026/12/14"_s;
                    else if (col.type == db::JetType::YesNo) values << 0;
                    else values << 7;
                }
                db::Transaction t(c);  // rolled back
                try {
                    // One placeholder per name: three required columns give "(?,?,?)", filled
                    // positionally from values in the same order.
                    c.execute(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                  table, names.join(u','), QStringList(names.size(), u"?"_s).join(u',')),
                              values);
                    return true;
                } catch (const db::Error&) {
                    return false;
                }
            };
            const QString name = table + u'.' + tried.name;
            // ASSERT stops the whole test at the first column whose filled row with 'x' is
            // refused, because that row would make the empty-string result meaningless.
            ASSERT_TRUE(accepts(u"x"_s)) << name.toStdString();
            (accepts(u""_s) ? takesEmpty : refusesEmpty) << name;
        }
    }
    // A mapping row of a source column left without fields has an empty FIELD_ID.
    EXPECT_EQ(takesEmpty, QStringList{u"MAPPING.FIELD_ID"_s});
    // Both lists are built in loop order, so the expected names follow the catalog's table order
    // and then its column order.
    EXPECT_EQ(refusesEmpty,
              (QStringList{u"PROJECT.KIND"_s,        u"PROJECT.NAME"_s,      u"PRJ_DETAIL.SYORI"_s,
                           u"PRJ_DETAIL.SYURUI"_s,   u"C_FOLDER.KIND"_s,     u"C_FOLDER.C_FOLDER_NAME"_s,
                           u"FIELD.FIELD_ID"_s,      u"FIELD.FIELD_NAME"_s,  u"FIELD.ATTR"_s,
                           u"FIELD.IME"_s,           u"FOLDER.FOLDER_NAME"_s, u"INFO.DB_CODE"_s,
                           u"LABELSETTING.SETID"_s,  u"MAPPING.FROM_FIELD_ID"_s, u"MAPPING.SET_METHOD"_s,
                           u"PROFILE.NAME"_s,        u"PROFILE.APP_ID"_s,    u"PROFILE.USE_TYPE"_s,
                           u"REPLACE.KIND"_s,        u"REPLACE.TITLE"_s,     u"REPLACE_COND.USE_TYPE"_s,
                           u"REPLACE_M.USE_TYPE"_s,  u"SELECT_COND.FIELD_ID"_s, u"SELECT_COND.USE_TYPE"_s,
                           u"SENDBOX.CONTENT_TYPE"_s, u"SENDBOX.SUBJECT"_s,  u"SENDBOX.USE_CONTENT"_s,
                           u"SEQNO.SEQNO_ID"_s,      u"ATTACH.FILENAME"_s}));
}

}  // namespace
