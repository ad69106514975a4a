#include "platform/forms/Timers.h"

#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

// Read at every use, so a test can change it between timers.
double timerScale() {
    bool ok = false;
    const double scale = qEnvironmentVariable("LUMARO_TIMER_SCALE").toDouble(&ok);
    return ok && std::isfinite(scale) && scale >= 0 ? scale : 1.0;
}

}  // namespace

int scaledDelay(int milliseconds) {
    if (milliseconds <= 0) return 0;
    const double scaled = std::round(milliseconds * timerScale());
    return scaled >= INT_MAX ? INT_MAX : static_cast<int>(scaled);
}

void singleShot(int milliseconds, QObject* context, std::function<void()> fn) {
    if (!fn) return;
    QTimer::singleShot(scaledDelay(milliseconds), context, std::move(fn));
}

OneShotTimer::OneShotTimer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // A single-shot QTimer is already inactive when it emits, so isEnabled() reads false in the slots.
    connect(&timer_, &QTimer::timeout, this, &OneShotTimer::timeout);
}

void OneShotTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    // As on Windows, a new interval restarts a running timer.
    if (timer_.isActive()) timer_.start(scaledDelay(interval_));
}

int OneShotTimer::interval() const { return interval_; }

void OneShotTimer::setEnabled(bool on) {
    if (on)
        timer_.start(scaledDelay(interval_));
    else
        timer_.stop();
}

bool OneShotTimer::isEnabled() const { return timer_.isActive(); }

}  // namespace forms
