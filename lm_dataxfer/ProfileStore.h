#pragma once

#include "platform/db/Connection.h"

#include <QChar>
#include <QString>

#include <vector>

// The stored profiles of the transfers: PROFILE rows (a name, an application type and the kind of
// transfer they serve) and their MAPPING rows. Every value is bound: a name holding a quote is stored
// as typed.
namespace xfer {

struct TransferSession;

struct ProfileEntry {
    qint32 no = 0;
    QString name;
};

// The longest name PROFILE.NAME holds.
constexpr int kProfileNameMax = 100;

// 'M' merge, 'I' import, 'E' export: the session's transfer mode.
QChar currentUseType(const TransferSession& s);

// The profiles of one kind of transfer, by number. Throws db::Error.
std::vector<ProfileEntry> listProfiles(db::Connection& c, QChar useType);
// The profile's APP_ID ("" when there is no such profile). Throws db::Error.
QString profileAppId(db::Connection& c, qint32 profileNo);

// A new profile numbered SEQNO.PROFILE + 1 (0 with the SEQNO row made, when the book has none), the
// counter raised to it. The counter steps go on past a refused statement, as numbering always has;
// the profile's own row must be stored: throws db::Error when it is not, so no mapping is ever
// stored for a number without its profile. A name over kProfileNameMax is refused the same way.
qint32 addProfile(db::Connection& c, const QString& name, const QString& appId, QChar useType);
// New name and application type; number and kind stay. Throws db::Error.
void alterProfile(db::Connection& c, qint32 profileNo, const QString& name, const QString& appId);
// The profile and its MAPPING rows, together. Throws db::Error.
void deleteProfile(db::Connection& c, qint32 profileNo);

}  // namespace xfer
