/*
 * Keeps a per-thread chain of ServedWork scopes: each constructor makes itself innermost, and each
 * destructor restores the scope it hid.
 */
#include "lm_dispatch/ServedWork.h"

namespace {

thread_local ServedWork* innermost = nullptr;

}  // namespace

ServedWork::ServedWork(std::function<void()> serve, std::function<bool()> stopped)
    : serve_(std::move(serve)), stopped_(std::move(stopped)), outer_(innermost) {
    innermost = this;
}

ServedWork::~ServedWork() { innermost = outer_; }

ServedWork* ServedWork::current() { return innermost; }
