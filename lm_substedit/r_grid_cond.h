#pragma once

#include "lm_substedit/r_cond_editor.h"
#include "windowparts/CondGridColumns.h"

// The range grids of date and number fields: each row a lower bound, an upper bound or both, each a value
// with its method.
class LM_SUBSTEDIT_EXPORT r_range_cond : public r_cond_editor {
    Q_OBJECT
  public:
    using Kind = condgrid::RangeKind;
    void onOk();

  protected:
    r_range_cond(replace_create& editor, Kind kind, const QString& name);
    QString kindLetter() const override;
    bool isBlank(int row) const override;
    void addRow(int sno, const ReplaceCond* stored) override;
    void setColumns() override;
    void setWidths() override;

  private:
    Kind kind_;
};

class LM_SUBSTEDIT_EXPORT r_date_cond : public r_range_cond {
    Q_OBJECT
  public:
    explicit r_date_cond(replace_create& editor);
};

class LM_SUBSTEDIT_EXPORT r_number_cond : public r_range_cond {
    Q_OBJECT
  public:
    explicit r_number_cond(replace_create& editor);
};

// The grid of text fields: each row a compared text with its method.
class LM_SUBSTEDIT_EXPORT r_text_cond : public r_cond_editor {
    Q_OBJECT
  public:
    explicit r_text_cond(replace_create& editor);
    void onOk();

  protected:
    QString kindLetter() const override;
    bool isBlank(int row) const override;
    void addRow(int sno, const ReplaceCond* stored) override;
    void setColumns() override;
    void setWidths() override;
};
