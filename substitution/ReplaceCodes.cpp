/*
 * Gives the one-character codes of the substitution tables their values and maps codes to one
 * another: a field attribute to its condition kind, a result type to the REPLACE_M column that
 * holds it, and a definition's result types to its tree picture. Codes of different columns share
 * characters, so a code only has a meaning together with its column.
 */
#include "substitution/ReplaceCodes.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace replacecodes {

// The constants the header names, one of each in the process.
const QString kFolder = QStringLiteral("F");
const QString kDefinition = QStringLiteral("C");
const QString kFieldTest = QStringLiteral("F");
const QString kBranch = QStringLiteral("C");
const QString kResult = QStringLiteral("R");
const QString kOrdinaryBranch = QStringLiteral("0");
const QString kOtherwiseBranch = QStringLiteral("1");
const QString kTextCond = QStringLiteral("S");
const QString kDateCond = QStringLiteral("D");
const QString kNumberCond = QStringLiteral("N");
const QString kYesNoCond = QStringLiteral("B");
const QString kContains = QStringLiteral("1");
const QString kStartsWith = QStringLiteral("2");
const QString kEquals = QStringLiteral("3");
const QString kInclusive = QStringLiteral("1");
const QString kExclusive = QStringLiteral("2");
const QString kFixedText = QStringLiteral("S");
const QString kTextFile = QStringLiteral("T");
const QString kImageFile = QStringLiteral("I");
const QString kMediaFile = QStringLiteral("M");
const QString kFieldValue = QStringLiteral("F");

// Attributes T and M both test as text; an empty result means the attribute has no condition kind.
QString condTypeOf(const QString& fieldAttr) {
    if (fieldAttr == u"T"_s || fieldAttr == u"M"_s) return kTextCond;
    if (fieldAttr == u"D"_s) return kDateCond;
    if (fieldAttr == u"N"_s) return kNumberCond;
    if (fieldAttr == u"B"_s) return kYesNoCond;
    return {};
}

// Each list is built once, on the first call, and the returned reference stays valid for the rest
// of the process.
const QList<Method>& textMethods() {
    static const QList<Method> methods{
        {kContains, u"部分一致"_s}, {kStartsWith, u"先頭一致"_s}, {kEquals, u"完全一致"_s}};
    return methods;
}

const QList<Method>& lowerMethods() {
    static const QList<Method> methods{{kInclusive, u"から"_s}, {kExclusive, u"から（含まない）"_s}};
    return methods;
}

const QList<Method>& upperMethods() {
    static const QList<Method> methods{{kInclusive, u"まで"_s}, {kExclusive, u"まで（含まない）"_s}};
    return methods;
}

QString resultColumn(const QString& resultType) {
    if (resultType == kFixedText) return u"R_TEXT"_s;
    if (resultType == kTextFile) return u"R_TEXT_FILENAME"_s;
    if (resultType == kImageFile) return u"R_IMAGE_FILENAME"_s;
    if (resultType == kMediaFile) return u"R_MMEDIA_FILENAME"_s;
    if (resultType == kFieldValue) return u"R_FIELD_ID"_s;
    return {};
}

// The tests run in this order, so an empty list, which every all_of accepts, gives "cond2".
// Example: {"S","T"} gives "cond1", while {"I","S"} passes no test and gives "cond".
QString definitionImage(const QStringList& resultTypes) {
    const auto all = [&](auto test) { return std::all_of(resultTypes.begin(), resultTypes.end(), test); };
    if (all([](const QString& t) { return t == kImageFile; })) return u"cond2"_s;
    if (all([](const QString& t) { return t == kMediaFile; })) return u"cond3"_s;
    if (all([](const QString& t) { return t == kFixedText || t == kTextFile || t == kFieldValue; }))
        return u"cond1"_s;
    return u"cond"_s;
}

}  // namespace replacecodes
