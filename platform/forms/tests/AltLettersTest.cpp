/*
 * Checks that Alt with a letter, with Shift, or with a digit never types into a line edit, a plain
 * text edit or a grid cell, while a real Alt shortcut still fires and plain letters still type.
 * One dialog holds all three controls and an Alt+O shortcut that counts its activations.
 */
#include "platform/forms/AltLetters.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The GUI test main calls keepAltLettersFromText, as the program does.
TEST(AltLettersTest, AnAltLetterNothingTakesNeverBecomesText) {
    forms::keepAltLettersFromText();
    QDialog window;
    auto* line = new QLineEdit(&window);
    auto* text = new QPlainTextEdit(&window);
    auto* table = new QTableView(&window);
    QStandardItemModel model(1, 1);
    table->setModel(&model);
    // Any key press would open the cell editor, so the Alt+X check below shows the key was kept
    // from the grid and not just ignored.
    table->setEditTriggers(QAbstractItemView::AnyKeyPressed);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, table}) layout->addWidget(w);
    int pressedO = 0;
    // The shortcut has the default window context: it fires only while this window is active,
    // which is why the wait below must succeed first.
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_O), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&] { ++pressedO; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Each key is sent in turn to the line edit and then to the text box; only "ab" may land in
    // either.
    for (QWidget* w : std::initializer_list<QWidget*>{line, text}) {
        w->setFocus();
        QTest::keyClicks(w, u"ab"_s);  // plain letters still type
        QTest::keyClick(w, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier);
        QTest::keyClick(w, Qt::Key_2, Qt::AltModifier);
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);  // taken by the shortcut
    }
    EXPECT_EQ(line->text(), u"ab"_s);
    EXPECT_EQ(text->toPlainText(), u"ab"_s);

    // A grid opens its editor with a typed letter; an Alt+letter opens nothing.
    table->setCurrentIndex(model.index(0, 0));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(table->viewport()->findChild<QLineEdit*>(), nullptr);
    // Alt+O here must reach the shortcut and open no editor. The plain A that follows opens the
    // editor carrying that one letter.
    QTest::keyClick(table, Qt::Key_O, Qt::AltModifier);
    QTest::keyClick(table, Qt::Key_A);
    auto* cell = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), u"a"_s);
    // Three activations: one from the line edit, one from the text box and one from the grid.
    EXPECT_EQ(pressedO, 3);
}

}  // namespace
