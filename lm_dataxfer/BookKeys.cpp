#include "lm_dataxfer/BookKeys.h"

#include "platform/db/Connection.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xfer {

namespace {

// One value as a tagged, length-prefixed part, so that no two tuples share a key by accident.
void appendPart(QString& key, const QVariant& v, bool foldCase) {
    QString body;
    QChar tag;
    if (v.isNull()) {
        tag = u'0';
    } else {
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Double: {
                const double d = v.toDouble();
                tag = u'1';
                body = QString::number(d == 0.0 ? 0.0 : d, 'g', 17);
                break;
            }
            default:
                tag = u'2';
                body = v.toString();
                if (foldCase)  // NOCASE folds ASCII letters only
                    for (QChar& c : body)
                        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
        }
    }
    key += tag;
    key += QString::number(body.size());
    key += u':';
    key += body;
}

}  // namespace

void BookKeys::load(db::Connection& c, const QStringList& ids, const QStringList& attrs) {
    addresses_.clear();
    foldCase_.clear();
    QStringList columns{u"ADDRESS_NO"_s};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        columns << u'"' + ids[i] + u'"';
        foldCase_.push_back(attrs[i] == u"T"_s || attrs[i] == u"M"_s);
    }
    std::vector<QVariant> values(size_t(ids.size()));
    qint64 row = 0;
    for (db::Recordset rs = c.query(u"SELECT "_s + columns.join(u',') + u" FROM ADDRESS"_s); !rs.eof(); rs.moveNext()) {
        for (int i = 0; i < int(values.size()); ++i) values[size_t(i)] = rs.value(i + 1);
        Entry e = hashOf(values);
        e.row = row++;
        e.addressNo = rs.value(0).toInt();
        addresses_.push_back(e);
    }
    std::sort(addresses_.begin(), addresses_.end());
    addresses_.shrink_to_fit();
}

const std::vector<int>& BookKeys::find(const std::vector<QVariant>& values) const {
    found_.clear();
    Entry key = hashOf(values);
    key.row = -1;
    for (auto it = std::lower_bound(addresses_.begin(), addresses_.end(), key);
         it != addresses_.end() && it->hi == key.hi && it->lo == key.lo; ++it)
        found_.push_back(it->addressNo);
    return found_;
}

// Two independent 64-bit hashes of the tuple's tagged form.
BookKeys::Entry BookKeys::hashOf(const std::vector<QVariant>& values) const {
    QString key;
    for (size_t i = 0; i < values.size(); ++i) appendPart(key, values[i], i < foldCase_.size() && foldCase_[i]);
    Entry e;
    e.hi = quint64(qHash(QStringView(key), size_t(0x243f6a8885a308d3u)));
    e.lo = quint64(qHash(QStringView(key), size_t(0x13198a2e03707344u)));
    return e;
}

}  // namespace xfer
