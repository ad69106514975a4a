#pragma once

#include "lm_dataxfer/MappingData.h"
#include "lm_dataxfer/ModeSetup.h"
#include "platform/db/Connection.h"

#include <QStringList>

#include <vector>

// The mapping grid's stored form (MAPPING, one row per grid row) and the book's field list, read and
// written with bound values. An id read from the book becomes a column name later, so the field list
// takes only FIELD ids of a column name's shape that FIELD_ID can hold, and a stored mapping only ids
// of that list.
namespace xfer {

// The longest text FIELD_ID holds: one id, or a row's ids joined by ",".
constexpr int kFieldIdMax = 32;

// Fills the field list from FIELD (every field free; no size read as 2000). The ids refused are
// returned, their rows left out. Throws db::Error.
QStringList loadFieldList(db::Connection& c, MappingData& m);

// The profile's MAPPING rows in SEQNO order. Throws db::Error.
std::vector<StoredMapping> readStoredMapping(db::Connection& c, qint32 profileNo);

// Export: the grid becomes the stored rows, one per row in SEQNO order, naming and marking their fields.
// Ids the field list lacks are left off the rows (a row left without fields is not made) and returned.
QStringList loadExportMapping(MappingData& m, const std::vector<StoredMapping>& stored);

// Replaces the profile's MAPPING rows with the grid's: row i as FROM_FIELD_ID and SEQNO i + 1, its ids,
// the key flag (-1 for "-1", or "1" of an export row) and the set method ('0' for "1", '1' otherwise).
// A row without fields is written with an empty FIELD_ID. A row is written on its own: one the book refuses
// (an older book refuses an empty FIELD_ID) is left out and the others are still written, as is a row whose
// ids are longer than FIELD_ID holds. Returns the rows left out.
int writeMapping(db::Connection& c, qint32 profileNo, const MappingData& m);

// Whether the grid would store a mapping other than the profile's stored one, compared as the grid
// shows the stored rows: the rows in order with their fields, for merge and import also the key flags,
// for merge the set methods. A row without fields stores nothing to lose and is passed over. Throws
// db::Error.
bool differsFromStored(db::Connection& c, qint32 profileNo, const MappingData& m, TransferMode mode);

// The messages that name what was refused ("" when nothing was).
QString refusedFieldsMessage(const QStringList& ids);
QString refusedMappingMessage(const QStringList& ids);

}  // namespace xfer
