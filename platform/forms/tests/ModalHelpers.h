#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Acts on the modal window of type T that the code under test is about to open with exec(): run this,
// then the call that opens it. Polls until the window shows, so a missing window fails the test
// instead of leaving a modal loop waiting.
template <typename T>
void whenModalShows(std::function<void(T*)> act, int triesLeft = 200) {
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<T*>(w); window && window->isVisible()) {
                act(window);
                return;
            }
        }
        if (triesLeft > 0)
            whenModalShows<T>(std::move(act), triesLeft - 1);
        else
            ADD_FAILURE() << "no modal window showed";
    });
}
