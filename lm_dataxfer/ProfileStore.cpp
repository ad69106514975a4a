/*
 * Reads and writes the PROFILE rows the transfer windows choose from, binding every value as a
 * statement parameter. New profile numbers come from the profile counter in the SEQNO row, which
 * addProfile raises. deleteProfile removes a profile and its MAPPING rows in one transaction.
 */
#include "lm_dataxfer/ProfileStore.h"

#include "lm_dataxfer/StatementRunner.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Error.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace xfer {
namespace {

// The size is counted in UTF-16 units, so a name of 100 units passes and one of 101 throws before
// any statement runs.
void checkName(const QString& name) {
    if (name.size() > kProfileNameMax)
        throw db::Error(u"プロファイル名は%1文字までです。"_s.arg(kProfileNameMax));
}

}  // namespace

// Import is tested before merge; a session with neither flag set counts as export.
QChar currentUseType(const TransferSession& s) {
    if (s.IsImport) return u'I';
    if (s.IsMerge) return u'M';
    return u'E';
}

std::vector<ProfileEntry> listProfiles(db::Connection& c, QChar useType) {
    std::vector<ProfileEntry> list;
    for (db::Recordset rs = c.query(u"select profile_no,name from profile where use_type=? order by profile_no"_s,
                                    {QString(useType)});
         !rs.eof(); rs.moveNext())
        list.push_back({rs.value(u"profile_no"_s).toInt(), rs.text(u"name"_s)});
    return list;
}

QString profileAppId(db::Connection& c, qint32 profileNo) {
    db::Recordset rs = c.query(u"select app_id from profile where profile_no=?"_s, {profileNo});
    return rs.eof() ? QString() : rs.text(u"app_id"_s);
}

qint32 addProfile(db::Connection& c, const QString& name, const QString& appId, QChar useType) {
    checkName(name);
    StatementRunner run(c);
    qint64 no = 0;
    try {
        db::Recordset rs = c.query(u"select profile from seqno"_s);
        // A counter of 41 gives profile 42. A missing SEQNO row leaves no at 0 and inserts the row
        // with every counter at 0.
        if (!rs.eof()) no = rs.value(u"profile"_s).toLongLong() + 1;
        else run.run(u"insert into seqno values('00000000',0,0,0,0,0,0,0,0,0,0,0,0,0)"_s);
    } catch (const db::Error&) {  // an unreadable counter numbers from 0, as a missing row does
    }
    // The check comes after the catch, so a counter at the qint32 maximum throws here rather than
    // being cut down by the qint32 cast on return.
    if (no > std::numeric_limits<qint32>::max()) throw db::Error(u"プロファイル番号がこれ以上ありません。"_s);
    run.run(u"update seqno set profile=?"_s, {no});
    c.execute(u"insert into profile values(?,?,?,?)"_s, {no, name, appId, QString(useType)});
    return qint32(no);
}

void alterProfile(db::Connection& c, qint32 profileNo, const QString& name, const QString& appId) {
    checkName(name);
    c.execute(u"update profile set name=?,app_id=? where profile_no=?"_s, {name, appId, profileNo});
}

void deleteProfile(db::Connection& c, qint32 profileNo) {
    db::Transaction t(c);
    c.execute(u"delete from profile where profile_no=?"_s, {profileNo});
    c.execute(u"delete from mapping where profile_no=?"_s, {profileNo});
    t.commit();
}

}  // namespace xfer
