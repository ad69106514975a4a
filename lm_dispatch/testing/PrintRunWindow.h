#pragma once

#include "lm_dispatch/frmExecutingPrint.h"
#include "platform/forms/Dialogs.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

// For tests (they link GoogleTest): the run window of the next print job runs to its end; before it
// starts, `beforeRun` may press its buttons or watch it.
inline void letPrintRunEnd(forms::ScriptedDialogs& dialogs, std::function<void(frmExecutingPrint*)> beforeRun = {}) {
    dialogs.onModal([beforeRun](QDialog* d) {
        auto* w = qobject_cast<frmExecutingPrint*>(d);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("ﾄﾞｷｭﾒﾝﾄ作成中..."));
        if (beforeRun) beforeRun(w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, 120000));
    });
}
