#pragma once

#include <QString>

namespace files::testing {

// A folder seen read-only at another path (or at its own): a read-only bind mount, for tests that run as
// root, who writes any folder whatever its mode. Unmounted when it goes. problem() says why there is none
// (not root, or the machine refuses the mount).
class ReadOnlyMount {
public:
    ReadOnlyMount(const QString& folder, const QString& at);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    const QString& problem() const { return problem_; }

private:
    QString at_;
    bool mounted_ = false;
    QString problem_;
};

}  // namespace files::testing
