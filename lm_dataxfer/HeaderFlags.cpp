#include "lm_dataxfer/HeaderFlags.h"

namespace xfer {

bool HeaderFlags::hasHeader(const QString& path, const QString& table) const {
    return flags_.value(key(path, table), false);
}

void HeaderFlags::setHasHeader(const QString& path, const QString& table, bool on) {
    // Only the marked are kept: a workbook of many sheets costs nothing for those without names.
    if (on)
        flags_.insert(key(path, table), true);
    else
        flags_.remove(key(path, table));
}

void HeaderFlags::keepOnly(const QStringList& paths) {
    for (auto it = flags_.begin(); it != flags_.end();) {
        const QString path = it.key().section(QChar(0), 0, 0);
        it = paths.contains(path) ? std::next(it) : flags_.erase(it);
    }
}

bool HeaderFlags::isEmpty() const {
    for (bool on : flags_)
        if (on) return false;
    return true;
}

}  // namespace xfer
