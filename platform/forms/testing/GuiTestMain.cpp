// main() for test executables that need widgets: one QApplication for the whole run
// (the offscreen platform, as CTest sets QT_QPA_PLATFORM).
#include "platform/forms/AltLetters.h"
#include "platform/forms/Application.h"
#include "platform/forms/EnterKeys.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The defaults other than an OK that windows are designed with; any other would let Enter send, print,
// delete or start a run unasked.
const QSet<QString> kNamedDefaults{u"frmSendFax/okButton"_s, u"frmSendDoc/okButton"_s, u"Add_Profile/nextButton"_s};

// Every dialog any test shows, as it shows: Enter from a text box presses its OK (or the default the
// window chose), never another button.
class EnterKeyWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (!dialog || !forms::settlesEnter(dialog)) return false;
        const QPushButton* ok = forms::okButtonOf(dialog);
        if (ok && !ok->isDefault()) ADD_FAILURE() << "OK is not the default of " << name(dialog);
        // (The program's windows have names; a test's own bare dialog has none.)
        const bool named = !dialog->objectName().isEmpty();
        if (ok && named && !forms::captionedOk(ok) &&
            !kNamedDefaults.contains(dialog->objectName() + u'/' + ok->objectName()))
            ADD_FAILURE() << qPrintable(ok->text()) << " is the default of " << name(dialog)
                          << ", which names no such default";
        // Without an OK or a default of the window's own, no button at all may take Enter from a text box.
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button != ok && button->autoDefault())
                ADD_FAILURE() << qPrintable(button->text()) << " is auto-default in " << name(dialog);
        return false;
    }

private:
    static std::string name(const QDialog* dialog) {
        return QString(QLatin1StringView(dialog->metaObject()->className()) + u' ' + dialog->windowTitle()).toStdString();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::useProgramFont();  // as the program does at start
    EnterKeyWatch enterKeyWatch;
    app.installEventFilter(&enterKeyWatch);  // sees each dialog after the program's own settling
    forms::pressOkOnEnter();
    forms::keepAltLettersFromText();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
