#pragma once

#include "lm_substedit/address_add.h"
#include "lm_substedit/replace_create.h"
#include "lm_substedit/tests/ListFixture.h"

#include <QComboBox>

// The definition editor opened from the list, with every box and modal window scripted.
class EditorTest : public ListTest {
  protected:
    // Opens the editor on the list's node key by the list's button (add, update or copy) and runs script
    // on it while it is shown.
    void withEditor(const QString& key, const QString& command, const std::function<void(replace_create&)>& script) {
        bool shown = false;
        withList([&](replaceForm& w) {
            click(w, key);
            dialogs.onModal([&](QDialog* d) {
                auto* e = qobject_cast<replace_create*>(d);
                ASSERT_NE(e, nullptr);
                shown = true;
                script(*e);
            });
            press(w, command);
        });
        EXPECT_TRUE(shown);
    }
    void withStored(int replaceNo, const std::function<void(replace_create&)>& script) {
        withEditor(QString::number(replaceNo), u"update"_s, script);
    }

    // The field test dialog's next use: the field chosen ("" none), then OK or cancel.
    void chooseField(const QString& name, bool ok = true, QStringList* choices = nullptr) {
        dialogs.onModal([=](QDialog* d) {
            auto* combo = d->findChild<QComboBox*>(u"fieldCombo"_s);
            if (choices)
                for (int i = 0; i < combo->count(); ++i) *choices << combo->itemText(i);
            combo->setCurrentIndex(combo->findText(name));
            d->findChild<QPushButton*>(ok ? u"okButton"_s : u"cancelButton"_s)->click();
        });
    }

    static void click(replace_create& e, const QString& key) {
        tree::Node* n = e.definitionTree->node(key);
        ASSERT_NE(n, nullptr) << key.toStdString();
        e.definitionTree->scrollToItem(n);
        QTest::mouseClick(e.definitionTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          e.definitionTree->visualItemRect(n).center());
    }
    using ListTest::click;
    static void press(replace_create& e, const QString& key) { e.button(key)->trigger(); }
    using ListTest::press;
    // "1" for each enabled button of addr_set cond_set cond_val_set del_set exit.
    static QString enabled(const replace_create& e) {
        QString s;
        for (const QString& key : {u"addr_set"_s, u"cond_set"_s, u"cond_val_set"_s, u"del_set"_s, u"exit"_s})
            s += e.button(key)->isEnabled() ? u'1' : u'0';
        return s;
    }
    // The tree as "key:caption" with children in brackets.
    static QString shape(const replace_create& e, tree::Node* n = nullptr) {
        QStringList parts;
        const int count = n ? n->childCount() : e.definitionTree->topLevelItemCount();
        for (int i = 0; i < count; ++i) {
            tree::Node* k = n ? n->child(i) : e.definitionTree->topLevelItem(i);
            QString s = tree::TreeView::key(k) + u':' + tree::TreeView::text(k);
            if (k->childCount()) s += u'[' + shape(e, k) + u']';
            parts << s;
        }
        return parts.join(u' ');
    }

    // Raw rows of a decision tree.
    void field(int no, int parent, int replaceNo, const QString& fieldId) {
        tables.addNode(no, parent, u"F"_s, replaceNo);
        c.execute(u"UPDATE REPLACE_M SET FIELD_ID = ? WHERE REPLACE_M_NO = ?"_s, {fieldId, no});
    }
    void branch(int no, int parent, int replaceNo, int set) {
        tables.addNode(no, parent, u"C"_s, replaceNo, u"0"_s);
        c.execute(u"UPDATE REPLACE_M SET REPLACE_COND_NO = ? WHERE REPLACE_M_NO = ?"_s, {set, no});
        c.execute(u"UPDATE SEQNO SET REPLACE_COND = ? WHERE REPLACE_COND < ?"_s, {set, set});
    }
    void otherwise(int no, int parent, int replaceNo) { tables.addNode(no, parent, u"C"_s, replaceNo, u"1"_s); }
    void result(int no, int parent, int replaceNo, const QString& title) {
        tables.addNode(no, parent, u"R"_s, replaceNo, {}, u"S"_s);
        c.execute(u"UPDATE REPLACE_M SET REPLACE_TITLE = ?, R_TEXT = ? WHERE REPLACE_M_NO = ?"_s,
                  {title, title, no});
    }
    // A condition row: kind S, D, N or B, the value or lower bound and its method, the upper bound and its.
    void cond(int set, int sno, int replaceNo, const QString& kind, const QVariant& v1, const QVariant& m1 = {},
              const QVariant& v2 = {}, const QVariant& m2 = {}) {
        const QString cols = kind == u"S"_s   ? u"S_VAL,S_METHOD,D_T_VAL,D_T_METHOD"_s
                             : kind == u"D"_s ? u"D_F_VAL,D_F_METHOD,D_T_VAL,D_T_METHOD"_s
                             : kind == u"N"_s ? u"N_F_VAL,N_F_METHOD,N_T_VAL,N_T_METHOD"_s
                                              : u"B_VAL,S_METHOD,D_T_VAL,D_T_METHOD"_s;
        c.execute(u"INSERT INTO REPLACE_COND (REPLACE_COND_NO,SNO,USE_TYPE,REPLACE_NO,"_s + cols +
                      u") VALUES (?,?,?,?,?,?,?,?)"_s,
                  {set, sno, kind, replaceNo, v1, m1, v2, m2});
    }
    QString nodeRows(int replaceNo) {
        QStringList out;
        for (db::Recordset rs = c.query(u"SELECT * FROM REPLACE_M WHERE REPLACE_NO = ? ORDER BY REPLACE_M_NO"_s,
                                        {replaceNo});
             !rs.eof(); rs.moveNext())
            out << rs.text(u"REPLACE_M_NO"_s) + u'<' + rs.text(u"P_REPLACE_M_NO"_s) + u':' +
                       rs.text(u"USE_TYPE"_s) + rs.text(u"REPLACE_COND_TYPE"_s) + rs.text(u"FIELD_ID"_s) +
                       rs.text(u"REPLACE_TITLE"_s) + u'/' + rs.text(u"REPLACE_COND_NO"_s);
        return out.join(u' ');
    }
};
