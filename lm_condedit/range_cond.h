#pragma once

#include "lm_condedit/cond_editor.h"
#include "windowparts/CondGridColumns.h"

#include <QVariant>

// The range editors: date or number conditions of one field of the set, each row a lower bound, an
// upper bound, or both, each bound a value with its method. The two kinds differ only in their kind
// letter and in how a value is checked and stored.
class range_cond : public cond_editor {
    Q_OBJECT
public:
    using Kind = condgrid::RangeKind;

    // Appends a grid row of the set and field; an entry row has empty value and method cells.
    void addRow(int sno, const QVariant& fromVal = {}, const QVariant& fromMethod = {}, const QVariant& toVal = {},
                const QVariant& toMethod = {});
    // The drop-down lists of the method columns, the hidden columns and the widths.
    void setColumns();
    QChar kindLetter() const { return kind_ == Kind::Date ? u'D' : u'N'; }

    void onOk();

protected:
    range_cond(cond& owner, Kind kind, const QString& name);

    bool isBlank(int row) const override;
    void addEntryRow(int sno) override { addRow(sno); }
    void setWidths() override;

private:
    Kind kind_;
};

class date_cond : public range_cond {
    Q_OBJECT
public:
    explicit date_cond(cond& owner);
};

class number_cond : public range_cond {
    Q_OBJECT
public:
    explicit number_cond(cond& owner);
};
