#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one-character codes of the substitution tables REPLACE, REPLACE_M and REPLACE_COND.
namespace replacecodes {

// REPLACE.KIND
extern const QString kFolder;
extern const QString kDefinition;  // a keyword, "{{" + TITLE + "}}"

// REPLACE_M.USE_TYPE: the nodes of a definition's decision tree.
extern const QString kFieldTest;  // tests the address's value of FIELD_ID
extern const QString kBranch;     // one outcome of the field test above it
extern const QString kResult;     // the value that replaces the keyword

// REPLACE_M.REPLACE_COND_TYPE of a branch.
extern const QString kOrdinaryBranch;   // holds when its condition set holds
extern const QString kOtherwiseBranch;  // "以外": what no ordinary branch matches

// REPLACE_COND.USE_TYPE: the kind of every row of a condition set, given by the tested field.
extern const QString kTextCond;
extern const QString kDateCond;
extern const QString kNumberCond;
extern const QString kYesNoCond;
// The condition kind of a field attribute (FIELD.ATTR T and M give text); "" for any other attribute.
QString condTypeOf(const QString& fieldAttr);

// S_METHOD of a text condition.
extern const QString kContains;
extern const QString kStartsWith;
extern const QString kEquals;
// D_F_METHOD, N_F_METHOD (lower bound) and D_T_METHOD, N_T_METHOD (upper bound); Null = no bound.
extern const QString kInclusive;
extern const QString kExclusive;

// A method code with the label the condition grids show for it.
struct Method {
    QString code;
    QString label;
};
const QList<Method>& textMethods();   // 部分一致, 先頭一致, 完全一致
const QList<Method>& lowerMethods();  // から, から（含まない）
const QList<Method>& upperMethods();  // まで, まで（含まない）

// REPLACE_M.REPLACE_TYPE of a result value.
extern const QString kFixedText;   // R_TEXT
extern const QString kTextFile;    // the content of R_TEXT_FILENAME
extern const QString kImageFile;   // R_IMAGE_FILENAME
extern const QString kMediaFile;   // R_MMEDIA_FILENAME
extern const QString kFieldValue;  // the address's value of R_FIELD_ID
// The REPLACE_M column that holds a result of that type; "" for any other code.
QString resultColumn(const QString& resultType);

// The picture of a definition in the trees, from the types of its result values: "cond2" when every one
// is an image (so also when there is none), "cond3" when every one is multimedia, "cond1" when every one
// is a text (fixed text, text file or field), else "cond".
QString definitionImage(const QStringList& resultTypes);

}  // namespace replacecodes
