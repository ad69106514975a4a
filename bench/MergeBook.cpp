/*
 * Builds the merge benchmarks' book, letter and baseline. make writes count addresses and two
 * substitution definitions as REPLACE rows, REPLACE_M trees and REPLACE_COND tests. inMemory reads
 * the same addresses and decides both definitions in C++ as the baseline, and replaced substitutes
 * every token over the text. kFields and kIds must stay in step, because entry i names both the
 * keyword and the column it reads.
 */
#include "bench/MergeBook.h"

#include "addressbook/testing/BookFixture.h"
#include "platform/db/Connection.h"
#include "substitution/KeywordScan.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace mergebook {
namespace {

const QStringList kFields{u"姓"_s,   u"名"_s,   u"会社"_s, u"部署"_s,   u"役職"_s,
                          u"郵便"_s, u"住所"_s, u"電話"_s, u"メール"_s, u"年齢"_s};
const QStringList kIds{u"NAME1"_s, u"NAME2"_s, u"OFFICE"_s, u"BUSHO"_s, u"YAKU"_s,
                       u"ZIP"_s,   u"ADDR"_s,  u"PHONE"_s,  u"MAIL1"_s, u"AGE"_s};

}  // namespace

QString make(const QTemporaryDir& dir, int count) {
    QList<FieldGridRow> fields;
    // Every id but the last becomes a text field; AGE, the last, is a number field.
    for (int i = 0; i < kIds.size() - 1; ++i) fields << testing_books::textField(kIds[i], kFields[i], 100);
    fields << testing_books::typedField(u"AGE"_s, u"年齢"_s, u"数字"_s);
    const QString book = testing_books::makeBook(dir, u"merge.lmdb"_s, fields);
    db::Connection c(book);
    db::Transaction t(c);
    // The values vary with i: i = 3 gives 佐藤, i = 5 gives an empty YAKU, and AGE runs from 21 up
    // to 69 and then back to 20 (20 + i % 50).
    for (int i = 1; i <= count; ++i)
        c.execute(
            u"INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, OFFICE, BUSHO, YAKU, ZIP, ADDR, PHONE, MAIL1, "
            u"AGE) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {i, i % 3 ? u"山田"_s : u"佐藤"_s, u"太郎%1"_s.arg(i), u"株式会社ルマロ"_s, u"営業部"_s,
             i % 5 ? u"課長"_s : QString(), u"100-0005"_s, u"東京都千代田区丸の内%1-1"_s.arg(i % 9 + 1),
             u"03-1234-5678"_s, u"user%1@example.jp"_s.arg(i), 20 + i % 50});
    // 敬称: a text test on 役職 (empty → the otherwise branch); 世代: a number test on 年齢.
    c.execute(u"INSERT INTO REPLACE VALUES (1, 0, 'C', '敬称', NULL, 10)"_s);
    c.execute(u"INSERT INTO REPLACE VALUES (2, 0, 'C', '世代', NULL, 20)"_s);
    const auto node = [&](int no, int parent, const char* use, const QVariant& field, const QVariant& kind,
                          const QVariant& set, const QVariant& type, const QVariant& text, int replaceNo) {
        c.execute(
            u"INSERT INTO REPLACE_M (REPLACE_M_NO, P_REPLACE_M_NO, USE_TYPE, FIELD_ID, REPLACE_COND_TYPE, "
            u"REPLACE_COND_NO, REPLACE_TYPE, R_TEXT, REPLACE_NO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {no, parent, QString::fromUtf8(use), field, kind, set, type, text, replaceNo});
    };
    const QVariant none;
    // Node 10 fields YAKU for definition 1. Condition 11 uses test set 1 and yields result 12 (様),
    // while condition 13 has no test set and yields 14 (殿). Parents are linked by P_REPLACE_M_NO.
    node(10, 0, "F", u"YAKU"_s, none, none, none, none, 1);
    node(11, 10, "C", none, u"0"_s, 1, none, none, 1);
    node(12, 11, "R", none, none, none, u"S"_s, u"様"_s, 1);
    node(13, 10, "C", none, u"1"_s, none, none, none, 1);
    node(14, 13, "R", none, none, none, u"S"_s, u"殿"_s, 1);
    c.execute(
        u"INSERT INTO REPLACE_COND (REPLACE_COND_NO, SNO, USE_TYPE, S_METHOD, S_VAL) VALUES (1, 1, 'S', '1', '長')"_s);
    // Definition 2 has the same shape on AGE, with test set 2 in REPLACE_COND below.
    node(20, 0, "F", u"AGE"_s, none, none, none, none, 2);
    node(21, 20, "C", none, u"0"_s, 2, none, none, 2);
    node(22, 21, "R", none, none, none, u"S"_s, u"ベテランの皆様へ"_s, 2);
    node(23, 20, "C", none, u"1"_s, none, none, none, 2);
    node(24, 23, "R", none, none, none, u"S"_s, u"若手の皆様へ"_s, 2);
    c.execute(
        u"INSERT INTO REPLACE_COND (REPLACE_COND_NO, SNO, USE_TYPE, N_F_METHOD, N_F_VAL) VALUES (2, 1, 'N', '1', 40)"_s);
    t.commit();
    return book;
}

QString letter() {
    QString text =
        u"{{会社}}\r\n{{部署}} {{役職}}\r\n{{姓}} {{名}}{{敬称}}\r\n〒{{郵便}} {{住所}}\r\n\r\n{{世代}}\r\n"_s;
    // Repeats the sentence until the text reaches 1000 characters, placing it after the keyword
    // lines and before the closing ones.
    for (int i = 0; text.size() < 1000; ++i)
        text += u"平素より格別のご高配を賜り、厚く御礼申し上げます。本日は新しいサービスのご案内です。\r\n"_s;
    text += u"ご不明な点は {{電話}} までお問い合わせください（{{年齢}}歳の方向け）。\r\n{{メール}}\r\n"_s;
    return text;
}

QList<Values> inMemory(const QString& book) {
    QList<Values> all;
    db::Connection c(book);
    for (db::Recordset rs = c.query(u"SELECT * FROM ADDRESS ORDER BY ADDRESS_NO"_s); !rs.eof(); rs.moveNext()) {
        Values v;
        for (int i = 0; i < kIds.size(); ++i) v.emplace_back(keywordToken(kFields[i]), rs.text(kIds[i]));
        // Decides the definitions in C++: a YAKU containing 長 gives 様, otherwise 殿; an AGE of at
        // least 40 gives ベテラン. For i = 21 (課長, 41) that is 様 and ベテラン; for i = 5 (empty, 25) it is
        // 殿 and 若手.
        v.emplace_back(u"{{敬称}}"_s, rs.text(u"YAKU"_s).contains(u'長') ? u"様"_s : u"殿"_s);
        v.emplace_back(u"{{世代}}"_s, rs.value(u"AGE"_s).toDouble() >= 40 ? u"ベテランの皆様へ"_s : u"若手の皆様へ"_s);
        all << v;
    }
    return all;
}

QString replaced(QString text, const Values& values) {
    // Tokens are replaced one after another, in the order of values, each over the whole text.
    for (const auto& [token, value] : values) text.replace(token, value);
    return text;
}

}  // namespace mergebook
