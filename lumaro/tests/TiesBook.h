#pragma once

#include "addressbook/basCommon.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>

// Addresses for the sorted lists' tests, in a book with the sample fields: ties and Nulls in both sort
// columns; ASCII names that differ only in case tie too, full-width ones do not; empty names sort apart
// from Nulls; whole and fractional numbers mix. Folder 1 is a condition set, ages over 25.
namespace tiesbook {

inline QVariant nameOf(int no) {
    if (no % 5 == 0) return {};
    static const QStringList names{QStringLiteral("abc"),  QStringLiteral("ABC"),  QStringLiteral("佐藤"),
                                   QStringLiteral("鈴木"), QStringLiteral("Abd"),  QStringLiteral("高橋"),
                                   QStringLiteral("ｻﾄｳ"),  QStringLiteral(""),     QStringLiteral("ＡＢＣ"),
                                   QStringLiteral("ａｂｃ"), QStringLiteral("サトウ"), QStringLiteral("abc "),
                                   QStringLiteral("1")};
    return names[no % names.size()];
}

inline QVariant ageOf(int no) {
    if (no % 7 == 0) return {};
    return no % 4 == 1 ? QVariant(20.5 + no % 13) : QVariant(20 + no % 13);
}

// Writes the addresses of these numbers, in this order (every eleventh marked), the condition set, and
// the address counter past the highest number.
inline void write(const QString& path, const QList<int>& numbers) {
    db::Connection c(basCommon::MakeConnectString(path));
    db::Transaction t(c);
    for (int no : numbers) {
        c.execute(QStringLiteral("INSERT INTO ADDRESS (ADDRESS_NO, NAME1, NAME2, AGE, DM, BIRTH) VALUES (?, ?, ?, ?, ?, ?)"),
                  {no, nameOf(no), QStringLiteral("名%1").arg(no), ageOf(no), no % 2 == 0,
                   no % 3 ? QVariant(QDate(1970, 1, 1).addDays(no * 37)) : QVariant()});
        c.execute(QStringLiteral("INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, ?, '2026/12/14')"),
                  {no, no % 11 == 0});
    }
    c.execute(QStringLiteral("UPDATE SEQNO SET ADDRESS = ?"), {numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end())});
    c.execute(QStringLiteral("INSERT INTO FOLDER (FOLDER_NO, P_FOLDER_NO, FOLDER_NAME, SELECT_NO) VALUES (1, 0, '26歳以上', 9)"));
    c.execute(QStringLiteral("INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, N_F_METHOD, N_F_VAL) "
                             "VALUES (9, 1, 'AGE', 'N', '2', 25)"));
    t.commit();
}

}  // namespace tiesbook
