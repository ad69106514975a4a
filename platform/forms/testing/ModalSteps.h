#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace formstesting {

// Drives real modal windows as a user would: each step waits until the active modal window
// (QApplication::activeModalWidget()) is of its kind, then acts on it. The steps are looked for from
// one-shot timers, each look scheduling the next before it acts, so a step that opens a nested modal
// window (a click that runs exec()) leaves the next steps to act on that one. Once the time allowed is
// over, the step waited for fails the test and every window still shown is hidden, so the waits end
// instead of hanging the test.
class ModalSteps {
public:
    explicit ModalSteps(int seconds = 30) : seconds_(seconds) {}
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;
    ~ModalSteps() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps never ran, the first: " << steps_.front().what; }

    // The next step: when the active modal window is a W, act on it.
    template <typename W>
    ModalSteps& then(const std::string& what, std::function<void(W*)> act) {
        steps_.push_back({what, [act = std::move(act)](QWidget* w) {
                              W* window = qobject_cast<W*>(w);
                              if (window) act(window);
                              return window != nullptr;
                          }});
        return *this;
    }
    // The same once ready(window) holds too: for a window that is busy for a while after it shows.
    template <typename W>
    ModalSteps& then(const std::string& what, std::function<bool(W*)> ready, std::function<void(W*)> act) {
        steps_.push_back({what, [ready = std::move(ready), act = std::move(act)](QWidget* w) {
                              W* window = qobject_cast<W*>(w);
                              if (!window || !ready(window)) return false;
                              act(window);
                              return true;
                          }});
        return *this;
    }
    // Starts looking; before the call that opens the first window.
    void start() {
        deadline_ = QDeadlineTimer(std::chrono::seconds(seconds_));
        look();
    }
    bool done() const { return steps_.empty(); }

private:
    struct Step {
        std::string what;
        std::function<bool(QWidget*)> act;  // false: the window is not of the step's kind, or not ready
    };

    void look() {
        if (steps_.empty()) return;
        QTimer::singleShot(5, &context_, [this] {
            if (steps_.empty()) return;
            if (deadline_.hasExpired()) {
                QWidget* active = QApplication::activeModalWidget();
                ADD_FAILURE() << "waiting for the step \"" << steps_.front().what << "\"; the active modal window is "
                              << (active ? active->metaObject()->className() : "none");
                steps_.clear();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible()) w->hide();
                return;
            }
            look();  // first, so that a nested modal loop the step starts has its next step looked for
            QWidget* active = QApplication::activeModalWidget();
            if (!active || !active->isVisible()) return;
            Step step = steps_.front();
            steps_.pop_front();
            if (!step.act(active)) steps_.push_front(std::move(step));
        });
    }

    int seconds_;
    QDeadlineTimer deadline_;
    std::deque<Step> steps_;
    QObject context_;  // the pending looks go with the steps
};

// Qt's own warnings while it lives (and passed on to the handler before it).
class QtMessages {
public:
    QtMessages() : previous_(qInstallMessageHandler(&QtMessages::record)) { current() = this; }
    ~QtMessages() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    QStringList texts() const { return texts_; }
    QStringList containing(const QString& part) const { return texts_.filter(part); }

private:
    static QtMessages*& current() {
        static QtMessages* messages = nullptr;
        return messages;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessages* self = current();
        if (!self) return;
        self->texts_ << text;
        if (self->previous_) self->previous_(type, context, text);
    }

    QtMessageHandler previous_;
    QStringList texts_;
};

}  // namespace formstesting
