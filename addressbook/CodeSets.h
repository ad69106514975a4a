#pragma once

#include <QString>

// The one-character codes of FIELD and TEMP_FIELD and the labels the windows show for them.
namespace codesets {

// 'T' 文字, 'N' 数字, 'D' 日付, 'B' YESNO, 'M' メモ; "" for any other code.
QString AttrLabel(const QString& code);
// "1" ON, "0" OFF; "" otherwise.
QString ImeLabel(const QString& code);
// "1" for a built-in template ("1"), "" otherwise.
QString ProtectedMark(const QString& flag);

// The codes a build reads back from the labels of a field row (contains tests, case ignored;
// for the type the last of 文字, 数字, 日付, YESNO, メモ found wins). Empty when none is found.
QString attrCodeFromLabel(const QString& label);
QString typeWordFromLabel(const QString& label);  // TEXT, DOUBLE, DATE, YESNO, MEMO
QString imeCodeFromLabel(const QString& label);   // '1' when it holds ON, else '0'
QString mailFlagFromLabel(const QString& label);  // '1' PCメール, '2' 携帯メール, '0'
QString faxFlagFromLabel(const QString& label);   // '1' 公用FAX, '2' 私用FAX, '0'

}  // namespace codesets
