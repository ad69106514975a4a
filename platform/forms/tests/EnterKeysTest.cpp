#include "platform/forms/EnterKeys.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A dialog with a default button and the controls Enter may be pressed in.
class EnterKeysTest : public ::testing::Test {
protected:
    QDialog window;
    QLineEdit* edit = new QLineEdit(&window);
    QComboBox* list = new QComboBox(&window);
    QTableView* table = new QTableView(&window);
    QStandardItemModel model{2, 2};
    QPushButton* other = new QPushButton(u"other"_s, &window);
    QToolButton* tool = new QToolButton(&window);
    QPushButton* defaultButton = new QPushButton(u"OK"_s, &window);
    QStringList pressed;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, list, table, other, tool, defaultButton}) layout->addWidget(w);
        list->addItems({u"a"_s, u"b"_s});
        table->setModel(&model);
        other->setAutoDefault(false);
        defaultButton->setDefault(true);
        QObject::connect(other, &QPushButton::clicked, &window, [this] { pressed << u"other"_s; });
        QObject::connect(tool, &QToolButton::clicked, &window, [this] { pressed << u"tool"_s; });
        QObject::connect(defaultButton, &QPushButton::clicked, &window, [this] { pressed << u"OK"_s; });
        forms::keepEnterInLists(&window);
        window.show();
    }
    void enterIn(QWidget* w, Qt::Key key = Qt::Key_Return) {
        w->setFocus();
        QTest::keyClick(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
};

TEST_F(EnterKeysTest, OnlyPlainControlsReachTheDefaultButton) {
    enterIn(list);
    enterIn(table);
    enterIn(table, Qt::Key_Enter);
    EXPECT_TRUE(pressed.isEmpty());

    // The editor open in a cell: Enter stores its text and closes it, nothing more.
    table->setCurrentIndex(model.index(1, 1));
    table->edit(model.index(1, 1));
    auto* cell = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    cell->setText(u"typed"_s);
    enterIn(cell);
    EXPECT_TRUE(pressed.isEmpty());
    EXPECT_EQ(model.item(1, 1)->text(), u"typed"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table->viewport()->findChild<QLineEdit*>(), nullptr);  // closed

    enterIn(other);
    enterIn(tool);
    EXPECT_EQ(pressed, (QStringList{u"other"_s, u"tool"_s}));  // a button with the focus, not the default
    enterIn(edit);
    EXPECT_EQ(pressed.last(), u"OK"_s);
    enterIn(edit, Qt::Key_Enter);
    EXPECT_EQ(pressed.size(), 4);
}

}  // namespace

namespace {

// Every dialog as it shows (the GUI test main calls pressOkOnEnter, as the program does): Enter from a
// text box reaches OK and never a side button placed before it; a focused button still takes Enter.
TEST(OkOnEnterTest, EnterFromATextBoxPressesOkNeverASideButton) {
    const struct {
        const char* name;
        QString caption;        // of the button after the "..." one
        bool focusSide;         // Enter with the "..." button focused instead of the text box
        bool fromButtons;       // keepEnterFromButtons
        bool windowsDefault;    // the window made the last button its default itself
        QString pressed;        // what Enter pressed: "...", "last" or nothing
    } cases[] = {
        {"OK", u"OK"_s, false, false, false, u"last"_s},
        {"full-width ＯＫ with a key", u"ＯＫ(&O)"_s, false, false, false, u"last"_s},
        {"focused side button", u"OK"_s, true, false, false, u"..."_s},
        {"no OK: nothing, not the first button", u"削除(&D)"_s, false, false, false, QString()},
        {"no OK: the window's own default", u"実行(&G)"_s, false, false, true, u"last"_s},
        {"Enter kept from buttons", u"OK"_s, false, true, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        auto* edit = new QLineEdit(&window);
        auto* side = new QPushButton(u"..."_s, &window);
        auto* last = new QPushButton(c.caption, &window);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, side, last}) layout->addWidget(w);
        QString pressed;
        QObject::connect(side, &QPushButton::clicked, [&] { pressed = u"..."_s; });
        QObject::connect(last, &QPushButton::clicked, [&] { pressed = u"last"_s; });
        if (c.windowsDefault) last->setDefault(true);
        if (c.fromButtons) forms::keepEnterFromButtons(&window);
        window.show();
        QWidget* target = c.focusSide ? static_cast<QWidget*>(side) : edit;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_FALSE(side->autoDefault());
        const bool anOk = c.caption.contains(u"OK"_s) || c.caption.contains(u"ＯＫ"_s);
        EXPECT_EQ(last->isDefault(), !c.fromButtons && (anOk || c.windowsDefault));
    }
}

}  // namespace
