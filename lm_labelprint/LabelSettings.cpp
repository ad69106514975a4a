/*
 * Reads and writes the per-book slot choices. readFields lists the FIELD rows. loadSlots turns
 * each stored LABELSETTING text back into a field name or honorific, creating missing rows as it
 * goes. saveSlots writes all thirteen texts back inside one transaction. loadSlots depends on the
 * list readFields gave, since a stored text is kept only while a field of that list still carries
 * it.
 */
#include "lm_labelprint/LabelSettings.h"

#include "platform/db/Connection.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace labelsettings {

namespace {

// The name of the field that text names, as the field spells it; "" for none.
QString fieldNamed(const QList<BookField>& fields, const QString& text) {
    // An empty text returns at once, so it never matches a field, not even one with an empty name.
    if (text.isEmpty()) return {};
    for (const BookField& f : fields)
        if (f.name.compare(text, Qt::CaseInsensitive) == 0) return f.name;
    return {};
}

}  // namespace

const QStringList& honorifics() {
    static const QStringList list{u"様"_s, u"殿"_s, u" "_s};
    return list;
}

QList<BookField> readFields(db::Connection& c) {
    QList<BookField> fields;
    for (db::Recordset rs = c.query(u"select * from field"_s); !rs.eof(); rs.moveNext())
        fields.append({rs.text(u"FIELD_ID"_s), rs.text(u"FIELD_NAME"_s)});
    return fields;
}

StoredSlots loadSlots(db::Connection& c, const QList<BookField>& fields) {
    StoredSlots slots;
    // The count is taken before the loop, because the loop inserts rows and would otherwise make
    // every book look used.
    slots.firstUse = c.scalar(u"select count(*) from LABELSETTING"_s).toInt() == 0;
    for (int s = 0; s < kSlotCount; ++s) {
        const QString id = QString::number(s);
        db::Recordset rs = c.query(u"select * from LABELSETTING where SETID = ?"_s, {id});
        QString text;
        if (rs.eof()) {
            // The new row has FIELD_ID left Null and text stays empty, so this slot reads as "".
            c.execute(u"insert into LABELSETTING(SETID) values(?)"_s, {id});
        } else {
            text = rs.text(u"FIELD_ID"_s);
        }
        if (s == kHonorificSlot)
            slots.texts.append(honorifics().contains(text) ? text : QString());
        else
            slots.texts.append(fieldNamed(fields, text));
    }
    return slots;
}

void saveSlots(db::Connection& c, const QStringList& texts) {
    if (texts.size() != kSlotCount) throw std::invalid_argument("saveSlots: one text per slot");
    // Should any update throw, t is left without commit, so no slot changes.
    db::Transaction t(c);
    for (int s = 0; s < kSlotCount; ++s)
        c.execute(u"update LABELSETTING set FIELD_ID = ? where SETID = ?"_s, {texts[s], QString::number(s)});
    t.commit();
}

}  // namespace labelsettings
