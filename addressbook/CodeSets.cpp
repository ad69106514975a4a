/*
 * Maps the one-character field codes to the labels the windows show, and back, using one table of
 * code, label and column type word. The reverse functions search the label with case-insensitive
 * contains tests, so other words may surround the one that matters.
 */
#include "addressbook/CodeSets.h"

using namespace Qt::StringLiterals;

namespace codesets {
namespace {

struct Attr {
    QString code, label, typeWord;
};

// The order of this table decides the reverse look-ups. Each matching entry overwrites the
// previous one, so a label holding both 文字 and メモ gives M and MEMO.
const Attr kAttrs[] = {
    {u"T"_s, u"文字"_s, u"TEXT"_s},   {u"N"_s, u"数字"_s, u"DOUBLE"_s}, {u"D"_s, u"日付"_s, u"DATE"_s},
    {u"B"_s, u"YESNO"_s, u"YESNO"_s}, {u"M"_s, u"メモ"_s, u"MEMO"_s},
};

bool has(const QString& text, const QString& label) { return text.contains(label, Qt::CaseInsensitive); }

}  // namespace

QString AttrLabel(const QString& code) {
    for (const Attr& a : kAttrs)
        if (a.code == code) return a.label;
    return {};
}

QString ImeLabel(const QString& code) {
    if (code == u"1"_s) return u"ON"_s;
    if (code == u"0"_s) return u"OFF"_s;
    return {};
}

// Any flag but "1", including "" or "0", shows nothing.
QString ProtectedMark(const QString& flag) { return flag == u"1"_s ? u"1"_s : QString(); }

QString attrCodeFromLabel(const QString& label) {
    QString code;
    for (const Attr& a : kAttrs)
        if (has(label, a.label)) code = a.code;
    return code;
}

QString typeWordFromLabel(const QString& label) {
    QString word;
    for (const Attr& a : kAttrs)
        if (has(label, a.label)) word = a.typeWord;
    return word;
}

// Any label without ON, including an empty one, gives "0".
QString imeCodeFromLabel(const QString& label) { return has(label, u"ON"_s) ? u"1"_s : u"0"_s; }

QString mailFlagFromLabel(const QString& label) {
    // PCメール is tested first, so a label holding both kinds gives "1".
    if (has(label, u"PCメール"_s)) return u"1"_s;
    if (has(label, u"携帯メール"_s)) return u"2"_s;
    return u"0"_s;
}

QString faxFlagFromLabel(const QString& label) {
    // 公用FAX is tested before 私用FAX, so a label naming both gives "1".
    if (has(label, u"公用FAX"_s)) return u"1"_s;
    if (has(label, u"私用FAX"_s)) return u"2"_s;
    return u"0"_s;
}

}  // namespace codesets
