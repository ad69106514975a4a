#pragma once

#include "lm_labelprint/lm_labelprint_export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// Which field each part of a card prints, kept per book in LABELSETTING: one row per slot (SETID "0" to
// "12"), FIELD_ID holding the text the slot showed when confirmed (a FIELD_NAME for slots 0 to 11, the
// honorific for slot 12). No widgets here.
namespace labelsettings {

constexpr int kSlotCount = 13;
constexpr int kHonorificSlot = 12;

// The honorifics slot 12 offers.
LM_LABELPRINT_EXPORT const QStringList& honorifics();

// One FIELD row: the ADDRESS column and the name the user knows it by.
struct BookField {
    QString id;
    QString name;
};

// The FIELD rows in the order the table gives them.
LM_LABELPRINT_EXPORT QList<BookField> readFields(db::Connection& c);

struct StoredSlots {
    bool firstUse = false;  // the book had no LABELSETTING row yet
    QStringList texts;      // per slot; "" where nothing is chosen
};

// Reads the slots, creating each missing row (FIELD_ID Null). A stored text that names none of fields
// (slots 0 to 11) or no honorific (slot 12) reads as "": the field was renamed or removed since.
// Names compare as the database compares text, ignoring case; the field's own spelling is given back.
LM_LABELPRINT_EXPORT StoredSlots loadSlots(db::Connection& c, const QList<BookField>& fields);

// Stores every slot's text (texts has kSlotCount entries), all or none.
LM_LABELPRINT_EXPORT void saveSlots(db::Connection& c, const QStringList& texts);

}  // namespace labelsettings
