// The fields of an existing book, loaded into the wizard's grid as rows that stay as they are.
#include "lm_dbbuild/lm_dbbuildForm.h"

#include "addressbook/CodeSets.h"
#include "lm_dbbuild/FieldGrid.h"
#include "platform/db/Connection.h"

using namespace Qt::StringLiterals;

namespace {

QString mailLabel(const QString& code) {
    if (code.contains(u'1')) return u"PCメール"_s;
    if (code.contains(u'2')) return u"携帯メール"_s;
    return QString();
}

QString faxLabel(const QString& code) {
    if (code.contains(u'1')) return u"公用FAX"_s;
    if (code.contains(u'2')) return u"私用FAX"_s;
    return QString();
}

QString typeLabel(const QString& code) {
    const QString label = codesets::AttrLabel(code.toUpper());
    return label.isEmpty() ? code : label;  // an unknown code shows as it is
}

}  // namespace

void lm_dbbuildForm::LoadExistingFields(const QString& filename) {
    // Read-only: a file that turns out to be no book is left exactly as it was.
    db::Connection c(builder_.connectionString(filename), db::Access::ReadOnly);
    const int n = c.scalar(u"select count(*) from field"_s).toInt();
    if (n == 0) return;
    // In the display order, which OK writes back as the grid's order.
    db::Recordset rs = c.query(u"select * from field ORDER BY DISP_SEQNO"_s);
    for (int r = 0; r < n && !rs.eof(); ++r, rs.moveNext()) {
        fieldGrid->setRows(r + 1);
        fieldGrid->setTextMatrix(r, 0, QString::number(r + 1));
        fieldGrid->setTextMatrix(r, 1, rs.text(u"FIELD_ID"_s));
        fieldGrid->setTextMatrix(r, 2, rs.text(u"FIELD_NAME"_s));
        fieldGrid->setTextMatrix(r, 3, typeLabel(rs.text(u"ATTR"_s)));
        fieldGrid->setTextMatrix(r, 4, rs.text(u"FIELD_SIZE"_s));
        fieldGrid->setTextMatrix(r, 5, rs.text(u"IME"_s).contains(u'1') ? u"ON"_s : u"OFF"_s);
        fieldGrid->setTextMatrix(r, 6, mailLabel(rs.text(u"MAIL_ADDRESS_FLG"_s)));
        fieldGrid->setTextMatrix(r, 7, faxLabel(rs.text(u"FAX_NO_FLG"_s)));
        fieldGrid->setTextMatrix(r, 8, rs.text(u"DISP_SEQNO"_s));
        fieldGrid->setTextMatrix(r, FieldGrid::kLoadedMark, u"1"_s);  // also what colours the row
    }
    fitColumns();
}
