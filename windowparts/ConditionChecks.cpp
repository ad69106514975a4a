/*
 * Refuses an edited compared-text cell longer than kMaxCompareText characters with a message and,
 * when a cancel flag is given, sets it; other columns pass.
 */
#include "windowparts/ConditionChecks.h"

#include "platform/forms/MessageBox.h"

using namespace Qt::StringLiterals;

namespace conditionchecks {

namespace {
constexpr int kValueColumn = 5;
}

void check_text_cell(QWidget* parent, int /*row*/, int col, const QString& text, bool* cancel) {
    if (col != kValueColumn || characterCount(text) <= kMaxCompareText) return;
    forms::msgBox(parent, u"条件名が文字列長すぎます"_s);
    if (cancel) *cancel = true;
}

}  // namespace conditionchecks
