/*
 * Looks up and prunes per-path source readings held in a hash; find returns a pointer into it,
 * valid until the hash changes.
 */
#include "lm_dataxfer/SourceSights.h"

namespace xfer {

const sources::SourceSight* SourceSights::find(const QString& path) const {
    const auto it = sights_.constFind(path);
    return it == sights_.cend() ? nullptr : &*it;
}

void SourceSights::keepOnly(const QStringList& paths) {
    // erase returns the next iterator, so no entry is skipped.
    for (auto it = sights_.begin(); it != sights_.end();) it = paths.contains(it.key()) ? std::next(it) : sights_.erase(it);
}

}  // namespace xfer
