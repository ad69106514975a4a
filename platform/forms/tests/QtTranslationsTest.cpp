/*
 * Checks that forms::loadQtTranslations installs Qt's Japanese translations, by reading the button
 * texts of real message boxes and the labels of Qt's own file dialog.
 */
#include "platform/forms/Application.h"
#include "platform/forms/MessageBox.h"

#include "platform/forms/tests/ModalHelpers.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The texts are those of Debian's qtbase_ja.qm (context QPlatformTheme and QFileDialog).
TEST(QtTranslations, MessageBoxButtonsReadInJapanese) {
    // A second call still reports success.
    ASSERT_TRUE(forms::loadQtTranslations());
    EXPECT_TRUE(forms::loadQtTranslations());  // a second call installs nothing more

    const struct {
        forms::Buttons buttons;
        QStringList texts;
    } cases[] = {
        {forms::Buttons::Ok, {u"OK"_s}},
        {forms::Buttons::YesNo, {u"はい(&Y)"_s, u"いいえ(&N)"_s}},
        {forms::Buttons::OkCancel, {u"OK"_s, u"キャンセル"_s}},
    };
    QWidget parent;
    parent.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        QStringList seen;
        // Collects the texts in Ok, Yes, No, Cancel order, skipping buttons the box lacks, then
        // closes it with Escape; the expected lists follow the same order.
        whenModalShows<QMessageBox>([&seen](QMessageBox* box) {
            for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(b)) seen << button->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        forms::msgBox(&parent, u"確認"_s, c.buttons);
        EXPECT_EQ(seen, c.texts);
    }
}

TEST(QtTranslations, FileDialogLabelsReadInJapanese) {
    ASSERT_TRUE(forms::loadQtTranslations());
    QFileDialog dialog(nullptr, u"開く"_s);
    // Qt's own dialog is required: only it has labels that can be found by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A missing label reads as "(none)", so the failure shows which label was absent.
    const auto label = [&dialog](const char16_t* name) {
        const auto* l = dialog.findChild<QLabel*>(QString::fromUtf16(name));
        return l ? l->text() : u"(none)"_s;
    };
    EXPECT_EQ(label(u"lookInLabel"), u"アドレス:"_s);
    EXPECT_EQ(label(u"fileNameLabel"), u"ファイル名(&N):"_s);
    EXPECT_EQ(label(u"fileTypeLabel"), u"ファイルの種類:"_s);
}

}  // namespace
