#pragma once

// Inside the grid: what both kinds of model share. Not for the windows.
#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>

namespace grid {

struct ComboItem {
    QString code;
    QString label;
};

// What the grid knows about a column, by logical index. It lives outside the model so that a model
// reset (a refresh of the bound kind) keeps it.
struct Column {
    QString key;
    QString caption;
    bool hasCaption = false;  // else the model's default caption
    bool editable = true;
    bool check = false;
    QList<ComboItem> combo;
    int maxLength = 0;  // characters the editor takes; 0 no limit
    int lastWidth = -1;  // pixels, as last shown: Qt reports 0 for a hidden section

    // The label shown for a stored code; the code itself when the list does not know it.
    QString shown(const QString& code) const;
    static QList<ComboItem> parseCombo(const QString& list);
};

using Columns = QList<Column>;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(QObject* parent, std::shared_ptr<Columns> columns);

    // The text a cell holds: the code for combo columns; bound, "" for Null and for a tick box.
    virtual QString text(int row, int column) const = 0;
    virtual bool isChecked(int row, int column) const = 0;
    // Stores through setData, as a click on the box does, so both report the same way.
    bool setChecked(int row, int column, bool on);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void captionsChanged();
    void columnChanged(int column);  // its tick boxes or list changed: redraw it
    const Column* column(int c) const;  // nullptr out of range

Q_SIGNALS:
    // A tick box state was stored (by a click or by setChecked).
    void checkStored(int row, int column);

protected:
    virtual QString defaultCaption(int column) const;

    std::shared_ptr<Columns> columns_;
};

}  // namespace grid
