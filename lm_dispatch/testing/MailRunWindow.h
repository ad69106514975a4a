#pragma once

#include "lm_dispatch/frmExecutingMail.h"
#include "platform/forms/Dialogs.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

// For tests (they link GoogleTest): the run window of the next mail job runs to its end; before it starts,
// `beforeRun` may press its buttons.
inline void letMailRunEnd(forms::ScriptedDialogs& dialogs, std::function<void(frmExecutingMail*)> beforeRun = {}) {
    dialogs.onModal([beforeRun](QDialog* d) {
        auto* w = qobject_cast<frmExecutingMail*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("メール送信中..."));
        if (beforeRun) beforeRun(w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 60000));
    });
}
