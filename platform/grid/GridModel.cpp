/*
 * Holds what both grid models share: per-column settings live in a list behind a shared pointer,
 * outside the model, so they survive a model reset. headerData gives a column's own caption, or
 * the model's default when it has none. captionsChanged and columnChanged tell the views to redraw
 * all captions or one column's cells. A column's combo list maps stored codes to the labels shown.
 */
#include "platform/grid/GridModel.h"

namespace grid {

QString Column::shown(const QString& code) const {
    for (const ComboItem& item : combo)
        if (item.code == code) return item.label;
    return code;
}

// "#1;部分一致|#2;先頭一致": code 1 shows 部分一致. An item without "#code;" is its own code.
QList<ComboItem> Column::parseCombo(const QString& list) {
    QList<ComboItem> items;
    if (list.isEmpty()) return items;
    for (const QString& item : list.split(u'|')) {
        const qsizetype semicolon = item.indexOf(u';');
        // The semicolon must come after the '#': "#x" with no semicolon is kept whole as its own
        // code and label, while "#;a" gives an empty code with label "a".
        if (item.startsWith(u'#') && semicolon > 0)
            items.append({item.mid(1, semicolon - 1), item.mid(semicolon + 1)});
        else
            items.append({item, item});
    }
    return items;
}

GridModel::GridModel(QObject* parent, std::shared_ptr<Columns> columns)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

const Column* GridModel::column(int c) const {
    return c >= 0 && c < columns_->size() ? &columns_->at(c) : nullptr;
}

bool GridModel::setChecked(int row, int column, bool on) {
    return setData(index(row, column), static_cast<int>(on ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column* c = column(section);
    if (c && c->hasCaption) return c->caption;
    return defaultCaption(section);
}

void GridModel::captionsChanged() {
    // With no columns the range would run from 0 to -1, so nothing is emitted; columnChanged does
    // the same for rows.
    if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void GridModel::columnChanged(int c) {
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, c), index(rowCount() - 1, c));
}

QString GridModel::defaultCaption(int) const { return QString(); }

}  // namespace grid
