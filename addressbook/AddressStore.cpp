#include "addressbook/AddressStore.h"

#include "addressbook/basSqlField.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/text/Number.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>


using namespace Qt::StringLiterals;

namespace addressstore {
namespace {

// The empty date mask of the entry grid's date cells writes nothing.
const QString kEmptyDateMask = u"    /  /  "_s;

struct Assignment {
    QString column;
    QVariant value;
};

QList<Assignment> assignments(db::Connection& c, const QList<FieldValue>& values) {
    // Field ids become column names: only the book's own fields pass.
    const QSet<QString> known = basSqlField::FieldIdSet(c);
    QList<Assignment> out;
    for (const FieldValue& f : values) {
        if (!basSqlField::IsBookField(known, f.fieldId))
            throw db::Error(u"項目がありません: "_s + f.fieldId);
        if (f.text == kEmptyDateMask && f.attr != u"B"_s) continue;
        const QString trimmed = f.text.trimmed();
        if (f.attr == u"T"_s || f.attr == u"M"_s) {
            out << Assignment{f.fieldId, f.text};
        } else if (f.attr == u"D"_s || f.attr == u"N"_s) {
            if (trimmed.isEmpty()) continue;
            const QVariant v = f.attr == u"D"_s ? dateOf(trimmed) : numberOf(trimmed);
            if (!v.isValid()) throw db::Error(u"値を変換できません: "_s + f.text);
            out << Assignment{f.fieldId, v};
        } else if (f.attr == u"B"_s) {
            out << Assignment{f.fieldId, f.checked};
        }
    }
    return out;
}

}  // namespace

QVariant dateOf(const QString& text) {
    static const QRegularExpression rx(
        u"^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"_s);
    const auto m = rx.match(text.trimmed());
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t = m.captured(4).isEmpty()
                        ? QTime(0, 0)
                        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

QVariant numberOf(const QString& text) {
    const std::optional<double> d = text::parseNumber(text);
    return d ? QVariant(*d) : QVariant();
}

void add(db::Connection& c, int addressNo, const QList<FieldValue>& values) {
    db::Transaction t(c);
    const QList<Assignment> set = assignments(c, values);
    c.execute(u"INSERT INTO ADDRESS_INFO (ADDRESS_NO, MARK, CREATE_DATE) VALUES (?, FALSE, ?)"_s,
              {addressNo, QDate::currentDate()});
    QStringList columns{u"ADDRESS_NO"_s}, marks{u"?"_s};
    db::Params params{addressNo};
    for (const Assignment& a : set) {
        columns << a.column;
        marks << u"?"_s;
        params << a.value;
    }
    c.execute(u"INSERT INTO ADDRESS ("_s + columns.join(u',') + u") VALUES ("_s + marks.join(u',') + u")"_s, params);
    t.commit();
}

void update(db::Connection& c, int addressNo, const QList<FieldValue>& values) {
    db::Transaction t(c);
    const QList<Assignment> set = assignments(c, values);
    if (c.scalar(u"SELECT COUNT(*) FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {addressNo}).toInt() != 1)
        throw db::Error(u"アドレスがありません: "_s + QString::number(addressNo));
    if (!set.isEmpty()) {
        QStringList columns;
        db::Params params;
        for (const Assignment& a : set) {
            columns << a.column + u" = ?"_s;
            params << a.value;
        }
        params << addressNo;
        c.execute(u"UPDATE ADDRESS SET "_s + columns.join(u", "_s) + u" WHERE ADDRESS_NO = ?"_s, params);
    }
    t.commit();
}

void remove(db::Connection& c, int addressNo) {
    db::Transaction t(c);
    removeWithin(c, addressNo);
    t.commit();
}

void removeWithin(db::Connection& c, int addressNo) {
    c.execute(u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO = ?"_s, {addressNo});
    c.execute(u"DELETE FROM ADDRESS WHERE ADDRESS_NO = ?"_s, {addressNo});
}

}  // namespace addressstore
