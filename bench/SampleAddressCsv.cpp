/*
 * Generates the transfer benchmarks' sample address list: twelve book fields, and CSV files
 * encoded as CP932 whose rows are derived from the row number. fieldIds, fields and the header
 * line in writeCsv list the columns in one order, and row must follow that order.
 */
#include "bench/SampleAddressCsv.h"

#include "addressbook/testing/BookFixture.h"
#include "platform/text/Cp932.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace addresslist {
namespace {

// Every value comes from i, and variant only shifts the given name, the floor and the age. For i =
// 12 and variant 0 the row holds 髙橋, 太郎12, ZIP 012-0012, phone 04-00000012, birth 1962/01/13 and
// age 32. The company is set because 12 % 7 ≠ 0, and there is no note because 12 % 11 ≠ 0.
QString row(int i, int variant) {
    static const QStringList family{u"山田"_s, u"佐藤"_s, u"髙橋"_s, u"鈴木"_s, u"渡邊"_s};
    static const QStringList kana{u"ﾔﾏﾀﾞ"_s, u"ｻﾄｳ"_s, u"ﾀｶﾊｼ"_s, u"ｽｽﾞｷ"_s, u"ﾜﾀﾅﾍﾞ"_s};
    const int k = i % 5;
    return family[k] + u',' + u"太郎%1"_s.arg((i + variant) % 97) + u',' + kana[k] + u",ﾀﾛｳ,"_s +
           u"%1-%2"_s.arg(i % 1000, 3, 10, QChar(u'0')).arg(i % 10000, 4, 10, QChar(u'0')) +
           u",\"東京都千代田区丸の内%1-%2, ルマロビル%3F\",0%4-%5,user%6@example.jp,"_s.arg(i % 9 + 1)
               .arg(i % 20 + 1)
               .arg((i + variant) % 30 + 1)
               .arg(i % 9 + 1)
               .arg(i % 100000000, 8, 10, QChar(u'0'))
               .arg(i) +
           u"19%1/%2/%3,%4,"_s.arg(50 + i % 50).arg(i % 12 + 1, 2, 10, QChar(u'0')).arg(i % 28 + 1, 2, 10, QChar(u'0'))
               .arg(20 + (i + variant) % 60) +
           (i % 7 ? u"株式会社ルマロ"_s : QString()) + u',' +
           (i % 11 ? QString() : u"\"至急 \"\"DM\"\" 送付, 確認済\""_s) + u"\r\n"_s;
}

}  // namespace

const QStringList& fieldIds() {
    static const QStringList ids{u"NAME1"_s, u"NAME2"_s, u"KANA1"_s, u"KANA2"_s, u"ZIP"_s,     u"ADDR"_s,
                                 u"TEL"_s,   u"MAIL1"_s, u"BIRTH"_s, u"AGE"_s,   u"COMPANY"_s, u"NOTE"_s};
    return ids;
}

QList<FieldGridRow> fields() {
    using namespace testing_books;
    return {textField(u"NAME1"_s, u"姓"_s, 20),   textField(u"NAME2"_s, u"名"_s, 20),
            textField(u"KANA1"_s, u"ｾｲ"_s, 20),   textField(u"KANA2"_s, u"ﾒｲ"_s, 20),
            textField(u"ZIP"_s, u"郵便番号"_s, 8), textField(u"ADDR"_s, u"住所"_s, 100),
            textField(u"TEL"_s, u"電話"_s, 20),   textField(u"MAIL1"_s, u"メール"_s, 100),
            typedField(u"BIRTH"_s, u"生年月日"_s, u"日付"_s), typedField(u"AGE"_s, u"年齢"_s, u"数字"_s),
            textField(u"COMPANY"_s, u"会社"_s, 50), typedField(u"NOTE"_s, u"備考"_s, u"メモ"_s)};
}

bool writeCsv(const QString& path, int first, int count, int variant) {
    QString text = u"姓,名,ｾｲ,ﾒｲ,郵便番号,住所,電話,メール,生年月日,年齢,会社,備考\r\n"_s;
    for (int i = first; i < first + count; ++i) text += row(i, variant);
    QFile f(path);
    // False when the file cannot be opened or nothing is written.
    return f.open(QIODevice::WriteOnly) && f.write(text::toCp932(text)) > 0;
}

}  // namespace addresslist
