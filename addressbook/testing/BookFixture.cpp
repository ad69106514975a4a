/*
 * Builds address books for tests with the project's TableBuilder and describes their fields as the
 * FieldGridRow values that the builder takes. addCondition writes search-condition rows straight
 * into SELECT_COND, with every column bound.
 */
#include "addressbook/testing/BookFixture.h"

#include "platform/db/Connection.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace testing_books {

FieldGridRow textField(const QString& id, const QString& name, int size) {
    // A text field carries its size as text and the "ON" flag. The last three members stay empty.
    return FieldGridRow{id, name, u"文字"_s, QString::number(size), u"ON"_s, {}, {}, {}};
}

FieldGridRow typedField(const QString& id, const QString& name, const QString& typeLabel) {
    // A typed field has no size and the "OFF" flag. Its type label alone tells the kind of field.
    return FieldGridRow{id, name, typeLabel, {}, u"OFF"_s, {}, {}, {}};
}

QList<FieldGridRow> sampleFields() {
    return {textField(u"NAME1"_s, u"姓"_s, 20),       textField(u"NAME2"_s, u"名"_s, 20),
            textField(u"MAIL1"_s, u"メール"_s, 100),   typedField(u"BIRTH"_s, u"誕生日"_s, u"日付"_s),
            typedField(u"AGE"_s, u"年齢"_s, u"数字"_s), typedField(u"DM"_s, u"DM"_s, u"YESNO"_s),
            typedField(u"NOTE"_s, u"備考"_s, u"メモ"_s)};
}

void addCondition(db::Connection& c, int set, int sno, const QString& field, const QString& type,
                  const QVariantList& values) {
    QVariantList all{set, sno, field, type};
    // Pads or cuts the values to exactly 11, so the bound list always has 15 entries for the 15
    // placeholders. Values beyond the eleventh are dropped, and missing ones bind as a null
    // QVariant.
    for (int i = 0; i < 11; ++i) all << (i < values.size() ? values[i] : QVariant());
    c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, S_METHOD, S_VAL, D_F_METHOD, D_F_VAL, "
              u"D_T_METHOD, D_T_VAL, N_F_METHOD, N_F_VAL, N_T_METHOD, N_T_VAL, B_VAL) "
              u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
              all);
}

QString makeBook(const QTemporaryDir& dir, const QString& name, const QList<FieldGridRow>& fields) {
    TableBuilder b;
    b.DbPassword = u"pw"_s;
    QString message;
    // Keeps the builder's last message so the thrown error can say why the build failed.
    b.showMessage = [&](const QString& m) { message = m; };
    const QString path = dir.filePath(name);
    b.CreateDB(path);
    b.MakeTables(path, fields);
    // Either flag alone stops the test book from being used.
    if (b.BuildFailed || !b.TablesBuilt) throw std::runtime_error("test book not built: " + message.toStdString());
    return b.connectionString(path);
}

}  // namespace testing_books
