/*
 * Maps Jet type names both ways. jetTypeWord gives each JetType its canonical word.
 * jetTypeFromWord accepts that word and its synonyms in any case. jetTypeFromDeclared reads back
 * the SQLite declared types that the translation writes.
 */
#include "platform/db/JetTypes.h"

#include <QStringList>

namespace db {

QString jetTypeWord(JetType t) {
    switch (t) {
        case JetType::Long: return QStringLiteral("LONG");
        case JetType::Text: return QStringLiteral("TEXT");
        case JetType::Memo: return QStringLiteral("MEMO");
        case JetType::Date: return QStringLiteral("DATE");
        case JetType::Double: return QStringLiteral("DOUBLE");
        case JetType::YesNo: return QStringLiteral("YESNO");
        case JetType::Counter: return QStringLiteral("COUNTER");
    }
    return {};
}

bool jetTypeFromWord(const QString& word, JetType* t) {
    static const struct {
        const char16_t* word;
        JetType type;
    } words[] = {
        {u"LONG", JetType::Long},         {u"INTEGER", JetType::Long},     {u"INT", JetType::Long},
        {u"TEXT", JetType::Text},         {u"VARCHAR", JetType::Text},     {u"CHAR", JetType::Text},
        {u"MEMO", JetType::Memo},         {u"LONGTEXT", JetType::Memo},    {u"DATE", JetType::Date},
        {u"DATETIME", JetType::Date},     {u"DOUBLE", JetType::Double},    {u"FLOAT", JetType::Double},
        {u"YESNO", JetType::YesNo},       {u"BIT", JetType::YesNo},        {u"LOGICAL", JetType::YesNo},
        {u"COUNTER", JetType::Counter},   {u"AUTOINCREMENT", JetType::Counter},
    };
    // A linear, case-insensitive search. When no word matches, *t is left untouched and false is
    // returned.
    for (const auto& w : words) {
        if (word.compare(QStringView(w.word), Qt::CaseInsensitive) == 0) {
            *t = w.type;
            return true;
        }
    }
    return false;
}

bool jetTypeFromDeclared(const QString& declared, JetType* t, int* size) {
    // Declared forms: "LONG INTEGER", "TEXT(40)", "MEMO TEXT", "DATE TEXT", "DOUBLE", "YESNO INTEGER", "INTEGER".
    if (declared.compare(QStringLiteral("INTEGER"), Qt::CaseInsensitive) == 0) {
        *t = JetType::Counter;
        *size = 0;
        return true;
    }
    // The first word carries the type, so "LONG INTEGER" reads as LONG and "YESNO INTEGER" as
    // YESNO.
    QString first = declared.section(u' ', 0, 0);
    *size = 0;
    const qsizetype paren = first.indexOf(u'(');
    // "TEXT(40)" gives paren 4 and mid(5, 2), which is "40". The word is then cut to "TEXT".
    if (paren >= 0) {
        *size = first.mid(paren + 1, first.size() - paren - 2).toInt();
        first.truncate(paren);
    }
    // The words COUNTER and AUTOINCREMENT are refused here, because a counter is declared only as
    // a bare "INTEGER", which was handled above.
    return jetTypeFromWord(first, t) && *t != JetType::Counter;
}

}  // namespace db
