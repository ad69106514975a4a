// main() for test executables that need widgets: one QApplication for the whole run
// (the offscreen platform, as CTest sets QT_QPA_PLATFORM).
#include "platform/forms/Application.h"
#include "platform/forms/EnterKeys.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Every dialog any test shows, as it shows: Enter from a text box presses its OK, never a side button.
class EnterKeyWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(watched) : nullptr;
        if (!dialog || !forms::settlesEnter(dialog)) return false;
        const QPushButton* ok = forms::okButtonOf(dialog);
        if (ok && !ok->isDefault()) ADD_FAILURE() << "OK is not the default of " << name(dialog);
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            const bool side = ok ? button != ok : button->text().endsWith(u"..."_s);
            if (side && button->autoDefault())
                ADD_FAILURE() << qPrintable(button->text()) << " is auto-default in " << name(dialog);
        }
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
