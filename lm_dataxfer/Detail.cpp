/*
 * A fixed-size dialog, laid out in twips, that lists field names beside their contents in a
 * read-only two-column table; showFields fills it and 閉じる accepts it.
 */
#include "lm_dataxfer/Detail.h"

#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

Detail::Detail(QWidget* parent) : QDialog(parent) {
    setObjectName(u"Detail"_s);
    setWindowTitle(u"詳細表示"_s);
    setFixedSize(forms::twipsRect(0, 0, 6825, 4935).size());
    fieldList = forms::named(new QTableWidget(0, 2, this), u"fieldList"_s);
    fieldList->setGeometry(forms::twipsRect(240, 240, 6375, 3855));
    fieldList->setHorizontalHeaderLabels({u"項目名"_s, u"内容"_s});
    fieldList->verticalHeader()->hide();
    fieldList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths, like the geometry, are given in twips and turned into pixels.
    fieldList->setColumnWidth(0, forms::twipsToPixels(2145));
    fieldList->setColumnWidth(1, forms::twipsToPixels(4095));
    closeButton = forms::named(new QPushButton(u"閉じる(&C)"_s, this), u"closeButton"_s);
    closeButton->setGeometry(forms::twipsRect(5520, 4320, 1095, 375));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void Detail::showFields(const QStringList& names, const QStringList& values) {
    // The row count follows the names: a name with no value at its index shows an empty cell, and
    // values past the last name are not shown.
    fieldList->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        fieldList->setItem(r, 0, new QTableWidgetItem(names[r]));
        fieldList->setItem(r, 1, new QTableWidgetItem(values.value(r)));
    }
}
