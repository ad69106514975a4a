#pragma once

#include "platform/db/Connection.h"

#include <QStringList>
#include <QVariant>

// Rows of the substitution tables written raw where a test needs them (the counters raised as the
// library's own numbering would have left them), and read back as text.
struct ReplaceRows {
    explicit ReplaceRows(db::Connection& connection) : c(connection) {}

    void addRow(int no, int parent, const QString& kind, const QString& title, int topNode = 0,
                const QVariant& comment = {}) {
        c.execute(QStringLiteral("INSERT INTO REPLACE VALUES (?, ?, ?, ?, ?, ?)"),
                  {no, parent, kind, title, comment, topNode});
        raise(QStringLiteral("REPLACE"), no);
    }
    void addNode(int no, int parent, const QString& useType, int replaceNo, const QVariant& branchKind = {},
                 const QVariant& resultType = {}) {
        c.execute(QStringLiteral(
                      "INSERT INTO REPLACE_M (REPLACE_M_NO, P_REPLACE_M_NO, USE_TYPE, REPLACE_COND_TYPE, "
                      "REPLACE_TYPE, REPLACE_NO) VALUES (?, ?, ?, ?, ?, ?)"),
                  {no, parent, useType, branchKind, resultType, replaceNo});
        raise(QStringLiteral("REPLACE_M"), no);
    }
    // A result value of that type standing directly under the definition.
    void addResult(int no, int replaceNo, const QString& type) {
        addNode(no, 0, QStringLiteral("R"), replaceNo, {}, type);
    }
    void addCond(int set, int sno, int replaceNo) {
        c.execute(
            QStringLiteral(
                "INSERT INTO REPLACE_COND (REPLACE_COND_NO, SNO, USE_TYPE, S_METHOD, S_VAL, REPLACE_NO) "
                "VALUES (?, ?, 'S', '1', 'x', ?)"),
            {set, sno, replaceNo});
    }

    // REPLACE as "no<parent:kind title/top" in number order.
    QString rows() {
        QStringList out;
        for (db::Recordset rs = c.query(QStringLiteral("SELECT * FROM REPLACE ORDER BY REPLACE_NO"));
             !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1<%2:%3 %4/%5")
                       .arg(rs.text(QStringLiteral("REPLACE_NO")), rs.text(QStringLiteral("P_REPLACE_NO")),
                            rs.text(QStringLiteral("KIND")), rs.text(QStringLiteral("TITLE")),
                            rs.text(QStringLiteral("REPLACE_M_NO")));
        return out.join(u' ');
    }
    // The rows of a table that belong to a definition; all its rows.
    int count(const QString& table, int replaceNo) {
        return c
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE REPLACE_NO = ?"),
                    {replaceNo})
            .toInt();
    }
    int rowCount(const QString& table) {
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    int counter(const QString& name) {
        return c.scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM SEQNO")).toInt();
    }

    db::Connection& c;

  private:
    void raise(const QString& counter, int n) {
        c.execute(QStringLiteral("UPDATE SEQNO SET ") + counter + QStringLiteral(" = ? WHERE ") + counter +
                      QStringLiteral(" < ?"),
                  {n, n});
    }
};
