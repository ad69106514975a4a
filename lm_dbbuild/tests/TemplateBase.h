#pragma once

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include <QString>
#include <QTemporaryDir>

// A base database holding only the field templates, as the wizard reads them.
namespace templatebase {

struct Template {
    int no;
    int parent;
    const char16_t* kind;
    const char16_t* id;  // nullptr for a folder
    const char16_t* name;
    const char16_t* attr;
    int size;  // 0: Null
    int sortBy;
    const char16_t* ime;
    const char16_t* builtIn;
};

// Folder 3 sits in folder 5, numbered after it, as a move in the template editor leaves it; item 16
// names a parent that does not exist.
//   0 ─ 1 基本 (11 NAME2 名, 10 NAME1 姓 built-in), 2 連絡 (12 MAIL1 built-in, 13 BIRTH 誕生日),
//       5 勤務先 ─ 3 会社 ─ 14 COMPANY, 15 NOTE 備考 (memo), 16 ORPHAN
inline const Template kTemplates[] = {
    {1, 0, u"F", nullptr, u"基本", nullptr, 0, 0, nullptr, nullptr},
    {2, 0, u"F", nullptr, u"連絡", nullptr, 0, 0, nullptr, nullptr},
    {3, 5, u"F", nullptr, u"会社", nullptr, 0, 0, nullptr, nullptr},
    {5, 0, u"F", nullptr, u"勤務先", nullptr, 0, 0, nullptr, nullptr},
    {10, 1, u"A", u"NAME1", u"姓", u"T", 20, 2, u"1", u"1"},
    {11, 1, u"A", u"NAME2", u"名", u"T", 20, 1, u"1", u"0"},
    {12, 2, u"A", u"MAIL1", u"メール", u"T", 100, 1, u"0", u"1"},
    {13, 2, u"A", u"BIRTH", u"誕生日", u"D", 0, 2, nullptr, u"0"},
    {14, 3, u"A", u"COMPANY", u"会社名", u"T", 60, 1, u"1", u"0"},
    {15, 0, u"A", u"NOTE", u"備考", u"M", 0, 1, u"1", u"0"},
    {16, 99, u"A", u"ORPHAN", u"迷子", u"T", 10, 1, u"1", u"0"},
};

inline QVariant text(const char16_t* s) { return s ? QVariant(QString::fromUtf16(s)) : QVariant(); }

// Makes the base database in dir and returns its connection string.
inline QString make(const QTemporaryDir& dir) {
    const QString conn = db::makeConnectionString(dir.filePath(QStringLiteral("base.mdb")), QStringLiteral("pw"));
    db::catalog::createDatabase(conn);
    db::Connection c(conn);
    c.execute(QStringLiteral(
        "CREATE TABLE TEMP_FIELD (FIELD_NO COUNTER,P_FIELD_NO LONG NOT NULL,KIND TEXT(1) NOT NULL,FIELD_ID TEXT(32),"
        "FIELD_NAME TEXT(100) NOT NULL,ATTR TEXT(1),FIELD_SIZE LONG,SORTBY LONG,IME TEXT(1),DIS_ALT_FLG TEXT(1),"
        "PRIMARY KEY(FIELD_NO))"));
    for (const Template& t : kTemplates) {
        c.execute(QStringLiteral("INSERT INTO TEMP_FIELD (FIELD_NO,P_FIELD_NO,KIND,FIELD_ID,FIELD_NAME,ATTR,FIELD_SIZE,"
                                 "SORTBY,IME,DIS_ALT_FLG) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                  {t.no, t.parent, text(t.kind), text(t.id), text(t.name), text(t.attr),
                   t.size ? QVariant(t.size) : QVariant(), t.sortBy ? QVariant(t.sortBy) : QVariant(), text(t.ime),
                   text(t.builtIn)});
    }
    return conn;
}

}  // namespace templatebase
