/*
 * Pure helpers for the creation wizard's field rows. Some clean a single cell after an edit and
 * return the cleaned value with any messages instead of showing them; another judges the whole
 * list before a build. Size cells are cut to three characters and range-checked only for the text
 * attribute, and ids keep only ASCII letters, digits and '_'. The list check puts a header row in
 * front as row 0, so message row numbers match what the user sees and the header labels take part
 * in the duplicate test.
 */
#include "lm_dbbuild/FieldChecks.h"

using namespace Qt::StringLiterals;

namespace fieldchecks {

namespace {

// The attribute label of a text field, the only attribute whose size cell is kept.
const QString kText = u"文字"_s;

bool isIdCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

// Only ASCII digits count, and an empty string is not a number, so checkSize reads it as 0 and
// refuses it.
bool isDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The header row takes part in the checks as row 0.
FieldGridRow headerRow() {
    return FieldGridRow{u"フィールドID"_s, u"項目名"_s, u"属性"_s, u"サイズ"_s, u"IME"_s, u"メールアドレス"_s, u"FAX番号"_s, {}};
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

SizeResult checkSize(int r, const QString& size, const QString& typeLabel) {
    SizeResult out{size, {}};
    // An empty cell stays empty with no message; okRefusal is what demands a size for a text
    // field.
    if (size.isEmpty()) return out;
    const QString message = u"%1行目のデータサイズは1以上、255以下でなければなりません｡"_s.arg(r);
    // Worked cases: "1234" gives one message and becomes "123", which is in range, so it stays.
    // "9999" becomes "999", is out of range and is cleared, so the same message is listed twice.
    if (out.size.size() > 3) {
        out.messages << message;
        out.size = out.size.left(3);
    }
    if (typeLabel == kText) {
        // Anything but a whole number counts as out of range: the key filter only warns.
        const int n = isDigits(out.size) ? out.size.toInt() : 0;
        if (n < 1 || n > 255) {
            out.size.clear();
            out.messages << message;
        } else {
            out.size = QString::number(n);  // "040" becomes 40, as the column definition takes it
        }
    } else {
        // Any other attribute has no size, so the cell is cleared without a message.
        out.size.clear();
    }
    return out;
}

// For example, "a-b c" gives "abc" with removed set. An empty id gives "" with removed false.
IdResult filterId(const QString& id) {
    IdResult out;
    for (const QChar c : id) {
        if (isIdCharacter(c))
            out.id += c;
        else
            out.removed = true;
    }
    return out;
}

QString withoutQuotes(const QString& text) {
    QString out = text;
    out.remove(u'\'');
    return out;
}

QString okRefusal(const QList<FieldGridRow>& rows) {
    // The header row is prepended so that r is the row number the user sees.
    QList<FieldGridRow> all{headerRow()};
    all += rows;
    for (int r = 0; r < all.size(); ++r) {
        const FieldGridRow& row = all.at(r);
        if (row.fieldName.isEmpty() || row.fieldId.isEmpty()) return u"%1行目の 項目IDと項目名を入力してください。"_s.arg(r);
        if (row.typeLabel == kText && row.size.isEmpty()) return u"%1行目のデータサイズは必須です｡"_s.arg(r);
    }
    // Compares every pair in row order and reports only the first clash. Names are compared with
    // names and ids with ids, ignoring case, so "Mail1" and "MAIL1" clash.
    for (int r = 0; r < all.size(); ++r) {
        for (int s = r + 1; s < all.size(); ++s) {
            if (same(all.at(r).fieldName, all.at(s).fieldName) || same(all.at(r).fieldId, all.at(s).fieldId))
                return u"項目ID あるいは項目名は重複しています。 \n行： %1　と  %2　重複"_s.arg(QString::number(r),
                                                                                          QString::number(s));
        }
    }
    return QString();
}

bool hasMailField(const QList<FieldGridRow>& rows) {
    for (const FieldGridRow& row : rows)
        if (row.fieldId == u"MAIL1"_s || row.fieldId == u"MAIL2"_s || row.fieldId == u"MAIL3"_s) return true;
    return false;
}

}  // namespace fieldchecks
