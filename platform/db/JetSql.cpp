/*
 * Turns one Jet statement into the SQLite statements that carry it out. translate picks the route:
 * CREATE TABLE goes through splitTopLevel, parseColumn and columnSql, plus yesNoTriggers for YESNO
 * columns. ALTER TABLE … ADD goes through addColumn. Any other statement is copied, with only
 * `DELETE * FROM` rewritten and #date# literals turned into quoted stored-date texts by
 * translateLiterals. Jet's column rules are kept as SQLite CHECK constraints and triggers. Every
 * refusal is thrown as db::Error.
 */
#include "platform/db/JetSql.h"

#include "platform/db/DateValue.h"
#include "platform/db/Error.h"
#include "platform/db/JetTypes.h"
#include "platform/db/ReservedWords.h"

#include <QRegularExpression>

namespace db::jet {
namespace {

using Opt = QRegularExpression::PatternOption;
constexpr auto kRx = Opt::CaseInsensitiveOption | Opt::DotMatchesEverythingOption;

// Takes off one pair of [ ] and then one pair of " ", doubles any " left inside, and wraps the
// result in double quotes. For example, [Unit "A"] becomes "Unit ""A""".
QString quoteId(const QString& name) {
    QString n = name;
    if (n.startsWith(u'[') && n.endsWith(u']')) n = n.mid(1, n.size() - 2);
    if (n.startsWith(u'"') && n.endsWith(u'"')) n = n.mid(1, n.size() - 2);
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Takes off a single enclosing pair of [ ] or " " and leaves the inner text as it is; it gives the
// name used for lookups and constraint names.
QString bareId(const QString& name) {
    QString n = name;
    if ((n.startsWith(u'[') && n.endsWith(u']')) || (n.startsWith(u'"') && n.endsWith(u'"'))) n = n.mid(1, n.size() - 2);
    return n;
}

// "#2000/01/01#" and friends: year first, as the system writes them.
QString dateLiteral(const QString& inner) {
    static const QRegularExpression rx(
        QStringLiteral(R"(^\s*(\d{4})[/-](\d{1,2})[/-](\d{1,2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    // Seconds are optional: an empty capture 6 gives toInt() 0. So "2000/1/2 9:05" reads as
    // 2000-01-02 09:05:00, and a date with no time reads as midnight.
    const auto m = rx.match(inner);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime t = m.captured(4).isEmpty()
                            ? QTime(0, 0)
                            : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // An impossible day or hour, such as 2000/02/30 or 25:00, fails isValid, falls through and
        // is refused like text that does not match.
        if (d.isValid() && t.isValid()) return u'\'' + storedDate(QDateTime(d, t)) + u'\'';
    }
    throw Error(QStringLiteral("日付の指定が正しくありません: #") + inner + u'#');
}

// Where the comment starting at i ends (just past it), or -1 when no comment starts there.
qsizetype commentEnd(const QString& sql, qsizetype i) {
    if (sql.mid(i, 2) == u"--") {
        const qsizetype eol = sql.indexOf(u'\n', i + 2);
        return eol < 0 ? sql.size() : eol + 1;
    }
    if (sql.mid(i, 2) == u"/*") {
        const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
        return close < 0 ? sql.size() : close + 2;
    }
    return -1;
}

// Copies quoted parts and comments unchanged and turns #date# literals into stored date texts.
QString translateLiterals(const QString& sql) {
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (const qsizetype end = commentEnd(sql, i); end >= 0) {
            // A quote or # in a comment is no literal: taken as one, it would hide the literals after it.
            out += sql.mid(i, end - i);
            i = end;
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing mark, j stops at n, so the rest of the text is copied as it is and
            // the loop ends.
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'#') {
            // The next # closes the literal, so "#2000/01/02#" hands "2000/01/02" to dateLiteral.
            // A lone # with no partner is refused.
            const qsizetype j = sql.indexOf(u'#', i + 1);
            if (j < 0) throw Error(QStringLiteral("日付の指定が正しくありません: ") + sql.mid(i));
            out += dateLiteral(sql.mid(i + 1, j - i - 1));
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct Column {
    JetColumn jet;
    QString rawName;
    bool allowZeroLength = false;  // a NOT NULL text that still takes '' (Jet's "Allow Zero Length")
};

// A definition is a name, a type word, an optional (size), then optional NOT NULL and ALLOW ZERO
// LENGTH, in that order only. For example, [Name] TEXT(40) NOT NULL.
Column parseColumn(const QString& def) {
    static const QRegularExpression rx(
        QStringLiteral(R"(^(\[[^\]]+\]|"[^"]+"|[^\s\[\]"(),]+)\s+([A-Za-z]+[0-9]*)\s*(?:\(\s*(\d+)\s*\))?\s*(NOT\s+NULL)?\s*(ALLOW\s+ZERO\s+LENGTH)?\s*$)"),
        kRx);
    const auto m = rx.match(def.trimmed());
    if (!m.hasMatch()) throw Error(QStringLiteral("列の定義が正しくありません: ") + def.trimmed());
    Column c;
    c.rawName = m.captured(1);
    c.jet.name = bareId(c.rawName);
    if (!jetTypeFromWord(m.captured(2), &c.jet.type))
        throw Error(QStringLiteral("列の型が正しくありません: ") + m.captured(2));
    // Only TEXT keeps a size. Without one it takes kDefaultTextSize, and any size given to another
    // type is dropped.
    if (c.jet.type == JetType::Text) c.jet.size = m.captured(3).isEmpty() ? kDefaultTextSize : m.captured(3).toInt();
    if (c.jet.type == JetType::Text && (c.jet.size < 1 || c.jet.size > 255))
        throw Error(QStringLiteral("列のサイズが正しくありません: ") + def.trimmed());
    c.jet.notNull = !m.captured(4).isEmpty();
    c.allowZeroLength = !m.captured(5).isEmpty();
    if (c.allowZeroLength && c.jet.type != JetType::Text && c.jet.type != JetType::Memo)
        throw Error(QStringLiteral("列の定義が正しくありません: ") + def.trimmed());
    if (isJetReservedWord(c.jet.name)) throw Error(QStringLiteral("予約語は列名に使えません: ") + c.jet.name);
    return c;
}

// The SQLite column definition: the declared type keeps the Jet word; the CHECK keeps Jet's refusals.
QString columnSql(const QString& table, const Column& column) {
    const JetColumn& c = column.jet;
    // ALLOW ZERO LENGTH matters only with NOT NULL. A nullable text already takes '', and a NOT
    // NULL one refuses '' unless the clause is given.
    const bool refuseEmpty = c.notNull && !column.allowZeroLength;
    const QString id = quoteId(c.name);
    const QString nn = c.notNull ? QStringLiteral(" NOT NULL") : QString();
    // Each CHECK is named "table.column", for example "Orders.Qty", so a refusal names the column
    // it came from.
    const QString named = QStringLiteral(" CONSTRAINT ") + quoteId(table + u'.' + c.name) + QStringLiteral(" CHECK (");
    const QString isNullOr = id + QStringLiteral(" IS NULL OR ");
    switch (c.type) {
        case JetType::Counter:
            // A counter gets no CHECK or NOT NULL: as SQLite's INTEGER PRIMARY KEY it is the
            // rowid. Its declared type is exactly "INTEGER", which is how jetTypeFromDeclared
            // tells it apart.
            return id + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case JetType::Long:
            // The typeof test keeps reals and texts out, and BETWEEN keeps values to Jet's 32-bit
            // LONG range.
            return id + QStringLiteral(" LONG INTEGER") + nn + named + isNullOr + QStringLiteral("(typeof(") + id +
                   QStringLiteral(") = 'integer' AND ") + id + QStringLiteral(" BETWEEN -2147483648 AND 2147483647))");
        case JetType::Text:
            // COLLATE NOCASE makes comparisons and lookups on the column ignore case. length()
            // caps the text at the declared size.
            return id + QStringLiteral(" TEXT(%1)").arg(c.size) + nn + QStringLiteral(" COLLATE NOCASE") + named +
                   isNullOr + QStringLiteral("(length(") + id + QStringLiteral(") <= %1").arg(c.size) +
                   (refuseEmpty ? QStringLiteral(" AND ") + id + QStringLiteral(" <> ''") : QString()) + QStringLiteral("))");
        case JetType::Memo:
            return id + QStringLiteral(" MEMO TEXT") + nn + QStringLiteral(" COLLATE NOCASE") +
                   (refuseEmpty ? named + isNullOr + id + QStringLiteral(" <> '')") : QString());
        case JetType::Date:
            // Accepts "YYYY/MM/DD" (10 characters) or a 19-character text with a non-midnight
            // time. A midnight value must be the 10-character form. The text must also read back
            // unchanged through julianday and strftime: "2000/01/02" gives "2000/01/02 00:00:00",
            // which equals the value padded with " 00:00:00". Where julianday gives NULL, coalesce
            // turns the test into 0.
            return id + QStringLiteral(" DATE TEXT") + nn + named + isNullOr + QStringLiteral("(typeof(") + id +
                   QStringLiteral(") = 'text' AND (length(") + id + QStringLiteral(") = 10 OR (length(") + id +
                   QStringLiteral(") = 19 AND substr(") + id + QStringLiteral(", 12) <> '00:00:00')) AND coalesce(") +
                   QStringLiteral("strftime('%Y/%m/%d %H:%M:%S', julianday(replace(") + id +
                   QStringLiteral(", '/', '-'))) = substr(") + id + QStringLiteral(" || ' 00:00:00', 1, 19), 0)))");
        case JetType::Double:
            return id + QStringLiteral(" DOUBLE") + nn + named + isNullOr + QStringLiteral("typeof(") + id +
                   QStringLiteral(") IN ('real', 'integer'))");
        case JetType::YesNo:
            // Comparisons, not IN: IN builds a lookup table on every row written.
            return id + QStringLiteral(" YESNO INTEGER") + nn + named + isNullOr + id + QStringLiteral(" = 0 OR ") + id +
                   QStringLiteral(" = 1 OR ") + id + QStringLiteral(" = -1)");
    }
    return {};
}

// Jet's true is -1; stored booleans are 1 and 0, so "= TRUE" finds them.
QStringList yesNoTriggers(const QString& table, const QString& column) {
    const QString t = quoteId(table), c = quoteId(column);
    // The WHEN NEW.c = -1 condition stops the trigger's own UPDATE from firing it again, because
    // the value it writes is 1.
    const QString fix = QStringLiteral(" WHEN NEW.") + c + QStringLiteral(" = -1 BEGIN UPDATE ") + t +
                        QStringLiteral(" SET ") + c + QStringLiteral(" = 1 WHERE rowid = NEW.rowid; END");
    return {QStringLiteral("CREATE TRIGGER ") + quoteId(table + u'.' + column + QStringLiteral(".true.insert")) +
                QStringLiteral(" AFTER INSERT ON ") + t + fix,
            QStringLiteral("CREATE TRIGGER ") + quoteId(table + u'.' + column + QStringLiteral(".true.update")) +
                QStringLiteral(" AFTER UPDATE OF ") + c + QStringLiteral(" ON ") + t + fix};
}

// Splits only at commas outside parentheses, so "ID COUNTER, Name TEXT(40), PRIMARY KEY (A, B)"
// gives three items, and TEXT(40) and the key list stay whole.
QStringList splitTopLevel(const QString& body) {
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar ch = body[i];
        if (ch == u'(') ++depth;
        else if (ch == u')') --depth;
        else if (ch == u',' && depth == 0) {
            items << body.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    items << body.mid(start).trimmed();
    return items;
}

QStringList createTable(const QString& rawTable, const QString& body) {
    const QString table = bareId(rawTable);
    QStringList defs, triggers;
    QString counter;
    for (const QString& item : splitTopLevel(body)) {
        // Table constraints are passed through untouched; every other item must parse as a column.
        static const QRegularExpression constraint(QStringLiteral(R"(^(PRIMARY\s+KEY|UNIQUE|CONSTRAINT)\b)"), kRx);
        if (constraint.match(item).hasMatch()) {
            defs << item;
            continue;
        }
        const Column c = parseColumn(item);
        if (c.jet.type == JetType::Counter) counter = c.jet.name;
        if (c.jet.type == JetType::YesNo) triggers << yesNoTriggers(table, c.jet.name);
        defs << columnSql(table, c);
    }
    // A key column is required even when declared without NOT NULL, as in Jet.
    static const QRegularExpression pkCols(QStringLiteral(R"(^PRIMARY\s+KEY\s*\((.*)\)$)"), kRx);
    // Loops over a copy, because defs grows inside the loop.
    for (const QString& d : QStringList(defs)) {
        const auto m = pkCols.match(d);
        if (!m.hasMatch()) continue;
        // A composite key such as PRIMARY KEY (A, B) gives one NOT NULL check for each column. The
        // counter is skipped because it is already non-null as the rowid.
        for (const QString& col : m.captured(1).split(u',')) {
            const QString name = bareId(col.trimmed());
            if (name.compare(counter, Qt::CaseInsensitive) == 0) continue;
            defs << QStringLiteral("CONSTRAINT ") + quoteId(table + u'.' + name + QStringLiteral(".key")) +
                        QStringLiteral(" CHECK (") + quoteId(name) + QStringLiteral(" IS NOT NULL)");
        }
    }
    if (!counter.isEmpty()) {
        // The counter already is the key; SQLite takes it only as a column constraint.
        static const QRegularExpression pk(QStringLiteral(R"(^PRIMARY\s+KEY\s*\(\s*(\S+?)\s*\)$)"), kRx);
        // Only a single-column key naming the counter is dropped; a second key clause beside the
        // column's own PRIMARY KEY would be refused by SQLite.
        defs.removeIf([&](const QString& d) {
            const auto m = pk.match(d);
            return m.hasMatch() && bareId(m.captured(1)).compare(counter, Qt::CaseInsensitive) == 0;
        });
    }
    return QStringList{QStringLiteral("CREATE TABLE ") + quoteId(table) + QStringLiteral(" (") +
                       defs.join(QStringLiteral(", ")) + u')'} +
           triggers;
}

QStringList addColumn(const QString& rawTable, const QString& def) {
    const QString table = bareId(rawTable);
    const Column c = parseColumn(def);
    // A counter column cannot be added, since SQLite's ALTER TABLE cannot add a primary key.
    if (c.jet.type == JetType::Counter) throw Error(QStringLiteral("COUNTER の列は追加できません: ") + c.jet.name);
    QStringList out{QStringLiteral("ALTER TABLE ") + quoteId(table) + QStringLiteral(" ADD COLUMN ") + columnSql(table, c)};
    if (c.jet.type == JetType::YesNo) out << yesNoTriggers(table, c.jet.name);
    return out;
}

}  // namespace

// Refuses reuse for any statement that begins, after optional whitespace and in any case, with
// CREATE, ALTER or DROP.
bool isCacheable(const QString& sql) {
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(CREATE|ALTER|DROP)\b)"), kRx);
    return !ddl.match(sql).hasMatch();
}

QStringList translate(const QString& sql) {
    static const QRegularExpression create(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\[[^\]]+\]|"[^"]+"|\w+)\s*\((.*)\)\s*;?\s*$)"), kRx);
    static const QRegularExpression alter(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\[[^\]]+\]|"[^"]+"|\w+)\s+ADD\s+(?:COLUMN\s+)?(.*?)\s*;?\s*$)"), kRx);
    static const QRegularExpression deleteStar(QStringLiteral(R"(^\s*DELETE\s+\*\s+FROM\b)"), kRx);

    if (auto m = create.match(sql); m.hasMatch()) return createTable(m.captured(1), m.captured(2));
    if (auto m = alter.match(sql); m.hasMatch()) return addColumn(m.captured(1), m.captured(2));
    QString out = sql;
    // Only the leading "DELETE * FROM" is rewritten, because SQLite has no "*" there.
    if (auto m = deleteStar.match(out); m.hasMatch()) out.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("DELETE FROM"));
    // A text with no # has no date literal, so the scan is skipped.
    if (out.contains(u'#')) out = translateLiterals(out);
    return {out};
}

}  // namespace db::jet
