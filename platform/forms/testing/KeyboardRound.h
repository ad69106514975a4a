#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QList>
#include <QTest>
#include <QWidget>

namespace formstesting {

// The controls that Tab goes through from `from` until it comes back (or stops after `limit` steps).
inline QList<QWidget*> tabRound(QWidget* from, int limit = 40) {
    from->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen;
    for (int i = 0; i < limit && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == from) break;
        seen << QApplication::focusWidget();
    }
    return seen;
}

// A view that draws no row as chosen: nothing selected and no current row (the delegate marks both).
inline bool showsNothingChosen(const QAbstractItemView* view) {
    return view->selectionModel()->selectedIndexes().isEmpty() && !view->currentIndex().isValid();
}

}  // namespace formstesting
