/*
 * Builds the tables of a new address database and adds the user's fields. MakeTables runs
 * everything in one transaction. It runs the schema's create statements and first rows once
 * (TablesBuilt then skips them), inserts a FIELD row and an ADDRESS column for each grid row not
 * already loaded, and numbers DISP_SEQNO by grid position. The wizard's TableBuilder keeps
 * TablesBuilt, BuildFailed and CurrentFieldId between tries.
 */
#include "addressbook/TableBuilder.h"

#include "addressbook/CodeSets.h"
#include "addressbook/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/Error.h"

#include <QDate>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The size goes into the column definition, so it must be a plain number.
bool isSizeText(const QString& s) {
    bool ok = false;
    const int n = s.toInt(&ok);
    // The round trip rejects texts that toInt accepts but that differ from the plain number, such
    // as "012", "+12" or " 12".
    return ok && n >= 1 && n <= 255 && s == QString::number(n);
}

void addField(db::Connection& c, const FieldGridRow& row) {
    const QString attr = codesets::attrCodeFromLabel(row.typeLabel);
    const QString typeWord = codesets::typeWordFromLabel(row.typeLabel);
    if (!schema::isAcceptableFieldId(row.fieldId)) throw db::Error(u"項目IDは使えません: "_s + row.fieldId);
    const QString ime = codesets::imeCodeFromLabel(row.imeLabel);
    const QString mail = codesets::mailFlagFromLabel(row.mailLabel);
    const QString fax = codesets::faxFlagFromLabel(row.faxLabel);
    // An empty size leaves FIELD_SIZE out of the insert, so the column keeps its default.
    if (row.size.isEmpty()) {
        c.execute(u"INSERT INTO FIELD(FIELD_ID,FIELD_NAME,ATTR,IME,MAIL_ADDRESS_FLG,FAX_NO_FLG,DISP_SEQNO) "
                  u"VALUES(?,?,?,?,?,?,?)"_s,
                  {row.fieldId, row.fieldName, attr, ime, mail, fax, -1});
    } else {
        c.execute(u"INSERT INTO FIELD(FIELD_ID,FIELD_NAME,ATTR,FIELD_SIZE,IME,MAIL_ADDRESS_FLG,FAX_NO_FLG,"
                  u"DISP_SEQNO) VALUES(?,?,?,?,?,?,?,?)"_s,
                  {row.fieldId, row.fieldName, attr, row.size, ime, mail, fax, -1});
    }
    // Only a TEXT column with a size gets "(n)". The size is checked after the FIELD insert, and a
    // throw then leaves that row only inside the open transaction.
    if (typeWord == u"TEXT"_s && !row.size.isEmpty()) {
        if (!isSizeText(row.size)) throw db::Error(u"サイズが正しくありません: "_s + row.size);
        c.execute(u"ALTER TABLE ADDRESS ADD COLUMN  %1 %2(%3)"_s.arg(row.fieldId, typeWord, row.size));
    } else {
        if (typeWord.isEmpty()) throw db::Error(u"型が正しくありません: "_s + row.typeLabel);
        c.execute(u"ALTER TABLE ADDRESS ADD COLUMN  %1 %2"_s.arg(row.fieldId, typeWord));
    }
}

}  // namespace

QString TableBuilder::connectionString(const QString& filename) const {
    return db::makeConnectionString(filename, DbPassword);
}

void TableBuilder::CreateDB(const QString& filename) {
    try {
        db::catalog::createDatabase(connectionString(filename));
    } catch (const db::Error&) {
        // The build that follows fails on opening the file and says so.
    }
}

void TableBuilder::MakeTables(const QString& filename, const QList<FieldGridRow>& rows) {
    db::Connection c;
    std::optional<db::Transaction> t;  // outlives the try, so the clean-up below runs inside it
    int r = 0;
    try {
        c.open(connectionString(filename));
        t.emplace(c);
        // Schema and first rows are written only until one build commits; a later try only adds
        // fields.
        if (!TablesBuilt) {
            for (const QString& sql : schema::createStatements()) c.execute(sql);
            c.execute(schema::infoInsert(), {QDate::currentDate()});
            c.execute(schema::seqnoInsert());
            db::catalog::allowZeroLengthAll(c);
        }
        for (r = 1; r <= rows.size(); ++r) {
            const FieldGridRow& row = rows[r - 1];
            // Rows marked as already loaded have their column in the file and are not added again.
            if (!row.loadedMark.isEmpty()) continue;
            // The id is kept so that the failure message and the clean-up below name the row that
            // failed.
            CurrentFieldId = row.fieldId;
            addField(c, row);
        }
        db::catalog::allowZeroLengthAll(c);
        // Every row, loaded or new, gets its grid position (counting from 1) as DISP_SEQNO.
        for (r = 1; r <= rows.size(); ++r)
            c.execute(u"UPDATE FIELD SET DISP_SEQNO=? WHERE FIELD_ID=?"_s, {r, rows[r - 1].fieldId});
        t->commit();
        t.reset();
        c.close();
        // This is set only after the commit, so a failed try builds the schema again the next
        // time.
        TablesBuilt = true;
    } catch (const db::Error&) {
        if (showMessage) {
            // With no field reached yet, the message is the general one; otherwise it gives the
            // row number r and the field id.
            showMessage(CurrentFieldId.isEmpty()
                            ? u"データ作成エラーが発生しました。異常によって終了しました。"_s
                            : u"項目ＩＤが誤っています。行= "_s + QString::number(r) + u"　項目ＩＤ="_s + CurrentFieldId);
        }
        // Inside the open transaction, which ends unrolled with the connection: nothing stays.
        c.execute(u"delete * from field where field_id=?"_s, {CurrentFieldId});
        BuildFailed = true;
    }
}
