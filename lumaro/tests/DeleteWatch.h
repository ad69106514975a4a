#pragma once

#include "lumaro/frmDelete.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// What the delete window showed while it lived: whether it showed, and the values its shown bar was
// brought up to (the window lives inside the delete command only).
class DeleteWatch : public QObject {
public:
    DeleteWatch() { QCoreApplication::instance()->installEventFilter(this); }
    bool shown = false;
    QList<int> progress;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* window = qobject_cast<frmDelete*>(watched)) {
            if (event->type() == QEvent::Show) shown = true;
            if (event->type() == QEvent::Hide) progress = window->progressShown;
        }
        return false;
    }
};
