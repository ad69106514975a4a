/*
 * Shows the program's message boxes or, while a ScriptedMessages exists, records and answers them
 * without showing anything. titledMsgBox checks the hook stack first. Otherwise it builds a
 * QMessageBox with plain text, maps Buttons to its standard and escape buttons and widens it for
 * its title. It then runs the box inside a ModalScope and gives activation back to the owner.
 * ScriptedMessages pushes itself on the hook stack when built and pops itself when destroyed, and
 * its members reach their state through Hooks::of.
 */
#include "platform/forms/MessageBox.h"

#include "platform/forms/ScriptHooks.h"
#include "platform/forms/TitleWidth.h"
#include "platform/forms/WindowPlacement.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

struct MessagesState {
    QList<ScriptedMessages::Shown> shown;
    QList<Answer> answers;
};
using Hooks = detail::HookStack<ScriptedMessages, MessagesState>;

// The box is recorded before it is answered. A queued answer is returned as it is, even when it is
// not one of the box's buttons. With the queue empty, OkCancel falls through to Ok and YesNo gives
// Yes.
Answer scriptedAnswer(MessagesState& state, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    state.shown.append({text, buttons, icon, title});
    if (!state.answers.isEmpty()) return state.answers.takeFirst();
    if (buttons == Buttons::YesNoDefaultNo) return Answer::No;
    if (buttons == Buttons::OkCancelDefaultCancel) return Answer::Cancel;
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A box only closes: no minimise or maximise button, and wide enough that the window manager shows
// the whole title beside its icon and close button (Qt sizes a short message's box narrower).
void shapeAsMessage(QMessageBox& box) {
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // The spacer spans every column in a new bottom row, so its width becomes the box's smallest
    // width while its height stays zero.
    const int width = titleBarWidth(box);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

Answer msgBox(QWidget* parent, const QString& text, Buttons buttons, Icon icon) {
    return titledMsgBox(parent, u"Lumaro"_s, text, buttons, icon);
}

Answer titledMsgBox(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    if (MessagesState* script = Hooks::active()) return scriptedAnswer(*script, title, text, buttons, icon);

    // A box opened without a parent belongs to the window the user is in.
    const QPointer<QWidget> owner = parent ? parent->window() : currentOwner();
    QMessageBox box(owner);
    box.setWindowTitle(title);
    // Messages quote user data ("<" in an address must not turn them into markup).
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(qtIcon(icon));
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::OkCancelDefaultCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    shapeAsMessage(box);
    {
        // The scope closes before returnActivation runs.
        ModalScope scope(&box);
        box.exec();
    }
    returnActivation(owner);

    // A button that maps to none of Ok, Yes or No, such as Cancel, falls through to the last line.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: break;
    }
    // That line gives No for both Yes/No kinds and Cancel for the rest.
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo ? Answer::No : Answer::Cancel;
}

ScriptedMessages::ScriptedMessages() { Hooks::push(this); }

ScriptedMessages::~ScriptedMessages() { Hooks::pop(this); }

// scriptedAnswer takes queued answers from the front, one per box, so they are queued in the order
// the boxes appear.
void ScriptedMessages::answer(Answer a) { Hooks::of(this).answers.append(a); }

const QList<ScriptedMessages::Shown>& ScriptedMessages::shown() const { return Hooks::of(this).shown; }

QStringList ScriptedMessages::texts() const {
    QStringList texts;
    for (const Shown& box : shown()) texts.append(box.text);
    return texts;
}

// Forgets the boxes shown; answers queued for the next ones stay.
void ScriptedMessages::clear() { Hooks::of(this).shown.clear(); }

}  // namespace forms
