#pragma once

#include "platform/tree/TreeView.h"

#include <QApplication>
#include <QMouseEvent>

// For tests: a drag made as the user makes it, with the mouse events the tree's viewport gets.
namespace treetesting {

inline void sendMouse(tree::TreeView* tree, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), tree->viewport()->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &e);
}

// Presses the left button on from, moves onto to with it held and lets go there.
inline void dragWithMouse(tree::TreeView* tree, tree::Node* from, tree::Node* to) {
    tree->scrollToItem(from);
    const QPoint start = tree->visualItemRect(from).center();
    sendMouse(tree, QEvent::MouseButtonPress, start, Qt::LeftButton);
    tree->scrollToItem(to);
    const QPoint end = tree->visualItemRect(to).center();
    sendMouse(tree, QEvent::MouseMove, end, Qt::LeftButton);
    sendMouse(tree, QEvent::MouseButtonRelease, end, Qt::NoButton);
}

}  // namespace treetesting
