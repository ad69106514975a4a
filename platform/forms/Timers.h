#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace forms {

// A delay in milliseconds as the program asks for it, times LUMARO_TIMER_SCALE (default 1; tests 0).
int scaledDelay(int milliseconds);

// Runs fn once after the scaled delay, unless context is gone by then.
void singleShot(int milliseconds, QObject* context, std::function<void()> fn);

// A timer that fires once and disables itself, as every timer of the program does.
// setEnabled(true) starts it (again), setEnabled(false) stops it.
class OneShotTimer : public QObject {
    Q_OBJECT
public:
    explicit OneShotTimer(QObject* parent = nullptr);
    void setInterval(int milliseconds);  // unscaled
    int interval() const;
    void setEnabled(bool on);
    bool isEnabled() const;

Q_SIGNALS:
    void timeout();

private:
    QTimer timer_;
    int interval_ = 0;
};

}  // namespace forms
