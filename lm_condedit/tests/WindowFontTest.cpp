#include "lm_condedit/tests/CondFixture.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

namespace {

// The family the main window draws in; every window of the library draws in it too.
const QString kProgramFamily = u"VL Gothic"_s;

// The families Qt draws a text in with a widget's font, fallbacks for missing characters included.
QSet<QString> familiesDrawing(const QWidget* w, const QString& text) {
    QTextLayout layout(text, w->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> out;
    for (const QGlyphRun& run : layout.glyphRuns()) out << run.rawFont().familyName();
    return out;
}

// A date alone and a date beside Japanese text were drawn in two faces: the window's default face,
// and the Japanese fallback face for the whole mixed text.
TEST_F(CondTest, EveryTextOfTheWindowsIsDrawnInTheProgramsFamily) {
    addNode(4, 0, u"条件"_s, 7);
    c.execute(u"INSERT INTO SELECT_COND (SELECT_NO, SNO, FIELD_ID, USE_TYPE, D_F_VAL, D_F_METHOD, D_T_VAL, D_T_METHOD) "
              u"VALUES (7, 1, 'BIRTH', 'D', '1990/01/01', '1', '1999/12/31', '2')"_s);
    QMap<QString, QSet<QString>> drawn;  // what was drawn -> its families
    auto note = [&](const QString& what, const QWidget* w, const QString& text) {
        ASSERT_FALSE(text.isEmpty()) << what.toStdString();
        drawn[what] = familiesDrawing(w, text);
    };
    dialogs.onModal([&](QDialog* d) {
        grid::FlexGrid* g = gridOf(d);
        const int birth = rowOfField(g, u"BIRTH"_s);
        note(u"set: date condition"_s, g->viewport(), g->textMatrix(birth, 5));
        note(u"set: field name"_s, g->viewport(), g->textMatrix(birth, 3));
        note(u"set: name"_s, d->findChild<QLineEdit*>(u"nameEdit"_s), u"2026/12/14 条件"_s);
        note(u"set: caption"_s, d->findChild<QLabel*>(u"nameLabel"_s), u"条件名"_s);
        openField(d, u"BIRTH"_s, [&](QDialog* e) {
            grid::FlexGrid* dates = gridOf(e);
            note(u"date editor: lower date"_s, dates->viewport(), dates->textMatrix(0, 5));
            note(u"date editor: method"_s, dates->viewport(), u"から（含まない）"_s);
            note(u"date editor: field"_s, e->findChild<QLabel*>(u"fieldLabel"_s), u"誕生日"_s);
            doubleClick(e, 0, 7);
            QWidget* typing = dates->editWindow();
            ASSERT_NE(typing, nullptr);
            note(u"date editor: date being typed"_s, typing, dates->textMatrix(0, 7));
            press(e, u"cancelButton"_s);
        });
        openField(d, u"DM"_s, [&](QDialog* e) {
            note(u"yes/no editor: choice"_s, e->findChild<QComboBox*>(u"choiceCombo"_s), u"はい"_s);
            press(e, u"cancelButton"_s);
        });
        press(d, u"cancelButton"_s);
    });
    klass.SetCond(4);
    dialogs.onModal([&](QDialog* d) {
        note(u"folder: name"_s, d->findChild<QLineEdit*>(u"nameEdit"_s), u"2026/12/14 取引先"_s);
        press(d, u"cancelButton"_s);
    });
    klass.CreateFolder(0);

    ASSERT_EQ(drawn.size(), 10);
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
        EXPECT_EQ(it.value(), QSet<QString>{kProgramFamily}) << it.key().toStdString();
}

}  // namespace
