#include "windowparts/ConditionChecks.h"

#include "platform/forms/MessageBox.h"

using namespace Qt::StringLiterals;

namespace conditionchecks {

namespace {
constexpr int kValueColumn = 5;
}

qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

void check_text_cell(QWidget* parent, int /*row*/, int col, const QString& text, bool* cancel) {
    if (col != kValueColumn || characterCount(text) <= kMaxCompareText) return;
    forms::msgBox(parent, u"条件名が文字列長すぎます"_s);
    if (cancel) *cancel = true;
}

}  // namespace conditionchecks
