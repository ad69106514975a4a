#pragma once

#include "lm_dataxfer/Mapping_csv.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/Merge_progress.h"
#include "lm_dataxfer/RunHandOver.h"
#include "lm_dataxfer/Sel_Profile.h"
#include "lm_dataxfer/tests/ChainFixture.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

// A transfer's chain driven by scripts for its modal windows, each in turn as the user meets it: the
// profile window, the source window, the run window. Message boxes are answered and kept; run jobs are
// caught (a test that wants the run itself starts it from the catch).
class ScriptedChain : public ChainFixture {
protected:
    template <typename W>
    static W* as(QDialog* d) {
        W* w = qobject_cast<W*>(d);
        EXPECT_NE(w, nullptr) << (d ? d->objectName().toStdString() : "none");
        return w;
    }
    // The run window, driven: the run stopped before its first record, or let run to its end.
    void runWindow(bool stop) {
        dialogs.onModal([stop](QDialog* d) {
            auto* w = qobject_cast<Merge_progress*>(d);
            ASSERT_NE(w, nullptr) << d->objectName().toStdString();
            if (stop) QMetaObject::invokeMethod(w->stopButton, &QPushButton::click, Qt::QueuedConnection);
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->outcome().has_value(); }, 20000));
        });
    }
    // The profile window, driven: the profile at index chosen and run.
    void runProfile(int index) {
        dialogs.onModal([index](QDialog* d) {
            Sel_Profile* p = as<Sel_Profile>(d);
            p->profileList()->setCurrentIndex(index);
            p->toolbarClick(QStringLiteral("run"));
        });
    }
    // The source window, driven: the file chosen and OK.
    void chooseSource(const QString& path) {
        dialogs.onModal([this, path](QDialog* d) {
            Merge_file* w = as<Merge_file>(d);
            dialogs.chooseFile(path);
            w->chooseFile(0);
            press(w, "okButton");
        });
    }

    forms::ScriptedDialogs dialogs;
    forms::ScriptedMessages messages;
    xfer::CatchRunJobs runs;
};
