/*
 * Tests forms::msgBox and titledMsgBox in two modes. While a ScriptedMessages object is alive, no
 * box shows: each call is recorded (text, title, buttons, icon) and gets the next queued answer,
 * or the default button once the queue is empty. Without one, a real QMessageBox opens;
 * whenModalShows reads what it shows and answers by key, close or click. The table tests check how
 * each Buttons and Icon value maps to Qt's standard buttons and icons, and which Answer each user
 * action gives.
 */
#include "platform/forms/MessageBox.h"

#include "platform/forms/tests/ModalHelpers.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using forms::Answer;
using forms::Buttons;
using forms::Icon;

namespace {

// Queued answers are used one per box, in order. The third box finds the queue empty and gets Ok;
// with no buttons or icon given it records Ok, None, and the program's name as its title.
TEST(ScriptedMessages, RecordsEachBoxAndAnswersInOrder) {
    forms::ScriptedMessages messages;
    messages.answer(Answer::No);
    messages.answer(Answer::Cancel);
    EXPECT_EQ(forms::msgBox(nullptr, u"削除しますか？"_s, Buttons::YesNo, Icon::Question), Answer::No);
    EXPECT_EQ(forms::msgBox(nullptr, u"保存します"_s, Buttons::OkCancel, Icon::Exclamation), Answer::Cancel);
    EXPECT_EQ(forms::msgBox(nullptr, u"終了しました"_s), Answer::Ok);

    ASSERT_EQ(messages.shown().size(), 3);
    EXPECT_EQ(messages.shown()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(messages.shown()[0].icon, Icon::Question);
    EXPECT_EQ(messages.shown()[1].buttons, Buttons::OkCancel);
    EXPECT_EQ(messages.shown()[1].icon, Icon::Exclamation);
    EXPECT_EQ(messages.shown()[2].buttons, Buttons::Ok);
    EXPECT_EQ(messages.shown()[2].icon, Icon::None);
    EXPECT_EQ(messages.texts(), (QStringList{u"削除しますか？"_s, u"保存します"_s, u"終了しました"_s}));
    EXPECT_EQ(messages.shown()[2].title, u"Lumaro"_s);
}

// titledMsgBox records the title it is given in place of the program's name.
TEST(ScriptedMessages, RecordsAnOwnTitle) {
    forms::ScriptedMessages messages;
    EXPECT_EQ(forms::titledMsgBox(nullptr, u"lm_contentedit"_s, u"x"_s, Buttons::Ok, Icon::Critical), Answer::Ok);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].title, u"lm_contentedit"_s);
    EXPECT_EQ(messages.shown()[0].icon, Icon::Critical);
}

// With nothing queued, each button set answers its default: Ok for Ok and OkCancel, Yes for YesNo,
// and No or Cancel for the "Default" variants.
TEST(ScriptedMessages, EmptyQueueAnswersTheDefaultButton) {
    forms::ScriptedMessages messages;
    EXPECT_EQ(forms::msgBox(nullptr, u"a"_s, Buttons::Ok), Answer::Ok);
    EXPECT_EQ(forms::msgBox(nullptr, u"b"_s, Buttons::OkCancel), Answer::Ok);
    EXPECT_EQ(forms::msgBox(nullptr, u"c"_s, Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(forms::msgBox(nullptr, u"d"_s, Buttons::YesNoDefaultNo), Answer::No);
    EXPECT_EQ(forms::msgBox(nullptr, u"e"_s, Buttons::OkCancelDefaultCancel), Answer::Cancel);
}

// clear empties the record of shown boxes but keeps the queue, so the No queued before it answers
// the box shown after it.
TEST(ScriptedMessages, ClearForgetsTheBoxesButKeepsQueuedAnswers) {
    forms::ScriptedMessages messages;
    forms::msgBox(nullptr, u"first"_s);
    messages.answer(Answer::No);
    messages.clear();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(forms::msgBox(nullptr, u"second"_s, Buttons::YesNo), Answer::No);
    EXPECT_EQ(messages.texts(), QStringList{u"second"_s});
}

// The newest live ScriptedMessages takes every box. Once it is destroyed, the outer one records
// again and gives its own queued No.
TEST(ScriptedMessages, NewestTakesOverUntilItGoes) {
    forms::ScriptedMessages outer;
    outer.answer(Answer::No);
    {
        forms::ScriptedMessages inner;
        inner.answer(Answer::Cancel);
        EXPECT_EQ(forms::msgBox(nullptr, u"inner"_s, Buttons::OkCancel), Answer::Cancel);
        EXPECT_EQ(inner.texts(), QStringList{u"inner"_s});
    }
    EXPECT_EQ(forms::msgBox(nullptr, u"outer"_s, Buttons::YesNo), Answer::No);
    EXPECT_EQ(outer.texts(), QStringList{u"outer"_s});
}

// What the real box showed, copied inside the callback while the box is still open, so it can be
// checked after msgBox returns.
struct ShownBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* parent = nullptr;
};

// Ways a user can end a box: by key, by the window's close, or by clicking one button.
enum class Act { Escape, Enter, Close, ClickOk, ClickCancel, ClickYes, ClickNo };

// button() is looked up in the box's own standard buttons. Each table row pairs a click only with
// a button set that has that button.
void act(QMessageBox* box, Act how) {
    switch (how) {
    case Act::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
    case Act::Enter: QTest::keyClick(box, Qt::Key_Return); break;
    case Act::Close: box->close(); break;
    case Act::ClickOk: box->button(QMessageBox::Ok)->click(); break;
    case Act::ClickCancel: box->button(QMessageBox::Cancel)->click(); break;
    case Act::ClickYes: box->button(QMessageBox::Yes)->click(); break;
    case Act::ClickNo: box->button(QMessageBox::No)->click(); break;
    }
}

// Close answers as Escape does (Cancel, or No). Enter gives OK or Yes unless the set is a
// "Default" variant. Exclamation maps to Qt's Warning icon.
TEST(MessageBox, ShowsTheBoxAndReturnsTheButton) {
    const struct {
        Buttons buttons;
        Icon icon;
        Act how;
        Answer expected;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
    } cases[] = {
        {Buttons::Ok, Icon::None, Act::ClickOk, Answer::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        // With OK alone, Escape presses OK (as Windows does).
        {Buttons::Ok, Icon::Information, Act::Escape, Answer::Ok, QMessageBox::Information, QMessageBox::Ok},
        {Buttons::OkCancel, Icon::Exclamation, Act::ClickOk, Answer::Ok, QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancel, Icon::Exclamation, Act::ClickCancel, Answer::Cancel, QMessageBox::Warning,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancel, Icon::Critical, Act::Escape, Answer::Cancel, QMessageBox::Critical,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancel, Icon::Critical, Act::Close, Answer::Cancel, QMessageBox::Critical,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancel, Icon::Question, Act::Enter, Answer::Ok, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel},
        // Enter and Escape answer Cancel; only a press of OK says OK.
        {Buttons::OkCancelDefaultCancel, Icon::Question, Act::Enter, Answer::Cancel, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancelDefaultCancel, Icon::Question, Act::Escape, Answer::Cancel, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::OkCancelDefaultCancel, Icon::Question, Act::ClickOk, Answer::Ok, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel},
        {Buttons::YesNo, Icon::Question, Act::ClickYes, Answer::Yes, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNo, Icon::Question, Act::ClickNo, Answer::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNo, Icon::Question, Act::Escape, Answer::No, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNo, Icon::None, Act::Close, Answer::No, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNo, Icon::Question, Act::Enter, Answer::Yes, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        // Enter and Escape answer No; only a press of Yes says yes.
        {Buttons::YesNoDefaultNo, Icon::Exclamation, Act::Enter, Answer::No, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNoDefaultNo, Icon::Exclamation, Act::Escape, Answer::No, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No},
        {Buttons::YesNoDefaultNo, Icon::Exclamation, Act::ClickYes, Answer::Yes, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No},
    };
    // A shown parent, so the test can check that the box is opened with exactly this parent.
    QWidget parent;
    parent.show();
    for (const auto& c : cases) {
        // The pointer difference gives the table row's index, so a failure names its row.
        SCOPED_TRACE(static_cast<int>(&c - cases));
        ShownBox seen;
        // Set up before msgBox, because msgBox blocks in the box's modal loop until the callback
        // answers.
        whenModalShows<QMessageBox>([&seen, how = c.how](QMessageBox* box) {
            seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(), box->standardButtons(),
                    box->parentWidget()};
            act(box, how);
        });
        // The markup in the text must show as typed: the box is expected in plain text format, not
        // rich text.
        const QString text = u"<b>株式会社 山田</b> を削除します"_s;
        EXPECT_EQ(forms::msgBox(&parent, text, c.buttons, c.icon), c.expected);
        EXPECT_EQ(seen.title, u"Lumaro"_s);
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, c.qtIcon);
        EXPECT_EQ(seen.buttons, c.qtButtons);
        EXPECT_EQ(seen.parent, &parent);
    }
}

}  // namespace
