#pragma once

#include "lm_labelprint/lm_labelprint_export.h"

#include <QString>

class QWidget;

// Address card and label printing.
class LM_LABELPRINT_EXPORT Print {
public:
    // Prints the addresses of the book connStr that SQLWhere selects ("" or a condition beginning with
    // WHERE, as MakeTargetSql writes it) as cards, and returns when the window has closed. A book that
    // cannot be opened or read throws db::Error, and no window is shown.
    void Show_lm_labelprint(const QString& connStr, const QString& SQLWhere, QWidget* parent = nullptr);
};
