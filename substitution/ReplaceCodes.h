#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one-character codes of the substitution tables REPLACE, REPLACE_M and REPLACE_COND.
namespace replacecodes {

// REPLACE.KIND
inline const QString kFolder = QStringLiteral("F");
inline const QString kDefinition = QStringLiteral("C");  // a keyword, "{{" + TITLE + "}}"

// REPLACE_M.USE_TYPE: the nodes of a definition's decision tree.
inline const QString kFieldTest = QStringLiteral("F");  // tests the address's value of FIELD_ID
inline const QString kBranch = QStringLiteral("C");     // one outcome of the field test above it
inline const QString kResult = QStringLiteral("R");     // the value that replaces the keyword

// REPLACE_M.REPLACE_COND_TYPE of a branch.
inline const QString kOrdinaryBranch = QStringLiteral("0");   // holds when its condition set holds
inline const QString kOtherwiseBranch = QStringLiteral("1");  // "以外": what no ordinary branch matches

// REPLACE_COND.USE_TYPE: the kind of every row of a condition set, given by the tested field.
inline const QString kTextCond = QStringLiteral("S");
inline const QString kDateCond = QStringLiteral("D");
inline const QString kNumberCond = QStringLiteral("N");
inline const QString kYesNoCond = QStringLiteral("B");
// The condition kind of a field attribute (FIELD.ATTR T and M give text); "" for any other attribute.
QString condTypeOf(const QString& fieldAttr);

// S_METHOD of a text condition.
inline const QString kContains = QStringLiteral("1");
inline const QString kStartsWith = QStringLiteral("2");
inline const QString kEquals = QStringLiteral("3");
// D_F_METHOD, N_F_METHOD (lower bound) and D_T_METHOD, N_T_METHOD (upper bound); Null = no bound.
inline const QString kInclusive = QStringLiteral("1");
inline const QString kExclusive = QStringLiteral("2");

// A method code with the label the condition grids show for it.
struct Method {
    QString code;
    QString label;
};
const QList<Method>& textMethods();   // 部分一致, 先頭一致, 完全一致
const QList<Method>& lowerMethods();  // から, から（含まない）
const QList<Method>& upperMethods();  // まで, まで（含まない）

// REPLACE_M.REPLACE_TYPE of a result value.
inline const QString kFixedText = QStringLiteral("S");   // R_TEXT
inline const QString kTextFile = QStringLiteral("T");    // the content of R_TEXT_FILENAME
inline const QString kImageFile = QStringLiteral("I");   // R_IMAGE_FILENAME
inline const QString kMediaFile = QStringLiteral("M");   // R_MMEDIA_FILENAME
inline const QString kFieldValue = QStringLiteral("F");  // the address's value of R_FIELD_ID
// The REPLACE_M column that holds a result of that type; "" for any other code.
QString resultColumn(const QString& resultType);

// The picture of a definition in the trees, from the types of its result values: "cond2" when every one
// is an image (so also when there is none), "cond3" when every one is multimedia, "cond1" when every one
// is a text (fixed text, text file or field), else "cond".
QString definitionImage(const QStringList& resultTypes);

}  // namespace replacecodes
