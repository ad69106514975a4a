/*
 * Checks the date and number bounds of condition grid rows, showing a message for each refusal.
 * The cell check replaces a wrongly shaped text with today's date. The row checks refuse an
 * unreadable value, and refuse a lower bound above the upper once exclusive bounds are narrowed by
 * a day.
 */
#include "windowparts/RowChecks.h"

#include "platform/forms/MessageBox.h"
#include "platform/text/DateText.h"
#include "platform/text/Number.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace rowchecks {

bool check_date_cell(QWidget* parent, QString* text) {
    if (text->isEmpty()) return true;
    const QString today = text::dateText(QDate::currentDate());
    // The separator is taken from today's text at index 4, so the shape test follows whatever
    // dateText puts between year and month.
    const QChar separator = today.at(4);
    if (text->size() != 10 || text->at(4) != separator || text->at(7) != separator) {
        forms::msgBox(parent, u"日付無効.(フォーマット:)"_s + today);
        *text = today;
    }
    if (!text::parseDateText(*text).isValid()) {
        forms::msgBox(parent, u"日付無効.範囲エラー！"_s);
        return false;
    }
    return true;
}

namespace {

bool refuse(QWidget* parent, int row, const QString& what) {
    forms::msgBox(parent, u"第"_s + QString::number(row) + what);
    return false;
}

}  // namespace

bool check_date_rows(QWidget* parent, int row, const Bound& lower, const Bound& upper) {
    const QString message = u"行目：日付の指定が正しくありません"_s;
    // A value that is no date could neither be compared nor stored.
    QDate from = text::parseDateText(lower.value), to = text::parseDateText(upper.value);
    if ((!lower.value.isEmpty() && !from.isValid()) || (!upper.value.isEmpty() && !to.isValid()))
        return refuse(parent, row, message);
    if (lower.value.isEmpty() || upper.value.isEmpty()) return true;
    // An exclusive bound moves one day inward. For example, lower day 10 exclusive and upper day
    // 11 exclusive become 11 and 10, and from > to refuses the row.
    if (lower.method == u"2"_s) from = from.addDays(1);
    if (upper.method == u"2"_s) to = to.addDays(-1);
    return from > to ? refuse(parent, row, message) : true;
}

bool check_number_rows(QWidget* parent, int row, const Bound& lower, const Bound& upper) {
    const QString message = u"行目：数字の指定が正しくありません"_s;
    const std::optional<double> from = text::parseNumber(lower.value), to = text::parseNumber(upper.value);
    if ((!lower.value.isEmpty() && !from) || (!upper.value.isEmpty() && !to)) return refuse(parent, row, message);
    // Numbers get no exclusive adjustment, so equal bounds pass even when both methods are
    // exclusive.
    if (!from || !to) return true;
    return *from > *to ? refuse(parent, row, message) : true;
}

}  // namespace rowchecks
