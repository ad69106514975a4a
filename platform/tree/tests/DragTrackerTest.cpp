#include "platform/tree/DragTracker.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A tree that notes when it starts to go, and a tracker that counts the events it is handed after that.
struct GoingTree : tree::TreeView {
    explicit GoingTree(bool* going) : going_(going) {}
    ~GoingTree() override { *going_ = true; }
    bool* going_;
};

struct CountingTracker : tree::DragTracker {
    CountingTracker(GoingTree* view, const bool* going, int* late)
        : tree::DragTracker(view, [](tree::Node*, tree::Node*) {}), going_(going), late_(late) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (*going_) {
            ++*late_;  // the view is half taken apart: the tracker must not look at it
            return false;
        }
        return tree::DragTracker::eventFilter(watched, event);
    }

private:
    const bool* going_;
    int* late_;
};

TEST(DragTracker, ATreeThatGoesStopsItsTrackerFirst) {
    bool going = false;
    int late = 0;
    auto* view = new GoingTree(&going);
    auto* tracker = new CountingTracker(view, &going, &late);
    const QPointer<CountingTracker> alive(tracker);
    tree::Node* node = view->addNode(nullptr, u"a"_s, u"得意先"_s, QString());
    view->resize(200, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(node).center());
    ASSERT_EQ(tracker->dragNode(), node);  // it was watching

    delete view;
    EXPECT_FALSE(alive);
    EXPECT_EQ(late, 0);
}

}  // namespace
