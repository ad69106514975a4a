// Windows that take turns in one modal wait, driven through real modal loops.
#include "platform/forms/Dialogs.h"
#include "platform/forms/testing/ModalSteps.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ModalChainTest : public ::testing::Test {
protected:
    ModalChainTest() {
        for (auto [w, name] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}, {&nested, "nested"}}) w->setObjectName(QLatin1StringView(name));
    }
    // The step acting on window w, else failing (another window is the active modal one).
    std::function<void(QDialog*)> on(QDialog* w, std::function<void()> act) {
        return [w, act = std::move(act)](QDialog* d) {
            EXPECT_EQ(d, w) << "the active modal window is " << d->objectName().toStdString();
            if (d == w) act();
        };
    }
    void TearDown() override { EXPECT_EQ(qt.containing(u"Recursive"_s), QStringList()); }

    formstesting::QtMessages qt;
    forms::ModalChain chain;
    QDialog a, b, c, nested;
};

// Forward, back to the first and on again, all in one wait: exec returns only once the last window
// of the chain hides.
TEST_F(ModalChainTest, WindowsTakeTurnsBackAndForthInOneWait) {
    formstesting::ModalSteps steps;
    QStringList order;
    auto turn = [&](QDialog* from, QDialog* to) {
        order << from->objectName();
        EXPECT_TRUE(chain.waiting());
        chain.turn(from, to);
        EXPECT_FALSE(from->isVisible());
        EXPECT_TRUE(to->isVisible());
        EXPECT_TRUE(to->isModal());
    };
    steps.then<QDialog>("a: on to b", on(&a, [&] { turn(&a, &b); }))
        .then<QDialog>("b: on to c", on(&b, [&] { turn(&b, &c); }))
        .then<QDialog>("c: back to a", on(&c, [&] { turn(&c, &a); }))
        .then<QDialog>("a: on to b again", on(&a, [&] { turn(&a, &b); }))
        .then<QDialog>("b: back to a", on(&b, [&] { turn(&b, &a); }))
        .then<QDialog>("a: closed", on(&a, [&] {
                           order << u"a"_s;
                           a.reject();
                       }));
    steps.start();
    chain.exec(&a);
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(chain.waiting());
    EXPECT_EQ(order, QStringList({u"a"_s, u"b"_s, u"c"_s, u"a"_s, u"b"_s, u"a"_s}));
    for (QDialog* w : {&a, &b, &c}) EXPECT_FALSE(w->isVisible());
}

// Every window of the chain hidden while a nested wait runs, one shown again before control is back in
// the chain's wait: the wait goes on. Hidden when control is back: it ends.
TEST_F(ModalChainTest, OnlyWhatIsShownWhenControlComesBackEndsTheWait) {
    formstesting::ModalSteps steps;
    bool nestedReturned = false;
    steps.then<QDialog>("a: hidden, a nested wait, then b", on(&a, [&] {
                            a.hide();
                            forms::execModal(&nested);
                            nestedReturned = true;
                            chain.turn(nullptr, &b);
                        }))
        .then<QDialog>("nested: closed", on(&nested, [&] { nested.accept(); }))
        .then<QDialog>("b: hidden, a nested wait", on(&b, [&] {
                           b.hide();
                           forms::execModal(&nested);
                       }))
        .then<QDialog>("nested: closed again", on(&nested, [&] { nested.accept(); }));
    steps.start();
    chain.exec(&a);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(nestedReturned);
}

// Without a wait of the chain, the window shown gets a wait of its own.
TEST_F(ModalChainTest, ATurnOutsideTheWaitWaitsOnItsOwn) {
    formstesting::ModalSteps steps;
    steps.then<QDialog>("b: closed", on(&b, [&] { b.accept(); }));
    steps.start();
    a.show();
    chain.turn(&a, &b);
    EXPECT_TRUE(steps.done());
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
}

// Scripted, each window of the chain takes the next script, as a modal window of its own.
TEST_F(ModalChainTest, ScriptedWindowsTakeTheirScriptsInOrder) {
    forms::ScriptedDialogs dialogs;
    QStringList order;
    dialogs.onModal([&](QDialog* d) {
        order << d->objectName();
        chain.turn(d, &b);
    });
    dialogs.onModal([&](QDialog* d) {
        order << d->objectName();
        chain.turn(d, &a);
    });
    dialogs.onModal([&](QDialog* d) {
        order << d->objectName();
        d->reject();
    });
    chain.exec(&a);
    EXPECT_EQ(order, QStringList({u"a"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(dialogs.modalsShown(), 3);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
}

}  // namespace
