#pragma once

#include "lm_condedit/cond_editor.h"

// The text condition editor: the compared texts of one text or memo field of the set, each with its
// method.
class text_cond : public cond_editor {
    Q_OBJECT
public:
    explicit text_cond(cond& owner);  // the load step; throws db::Error when no transaction can begin

    // Appends a grid row of the set and field; an entry row has no value and no method.
    void addRow(int sno, const QString& value = QString(), const QString& method = QString());
    // The drop-down list of the method column, the hidden columns and the widths.
    void setColumns();

    void onOk();

protected:
    bool isBlank(int row) const override;
    void addEntryRow(int sno) override { addRow(sno); }
    void setWidths() override;
};
