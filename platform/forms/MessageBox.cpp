#include "platform/forms/MessageBox.h"

#include "platform/forms/ScriptHooks.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

struct MessagesState {
    QList<ScriptedMessages::Shown> shown;
    QList<Answer> answers;
};
using Hooks = detail::HookStack<ScriptedMessages, MessagesState>;

Answer scriptedAnswer(MessagesState& state, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    state.shown.append({text, buttons, icon, title});
    if (!state.answers.isEmpty()) return state.answers.takeFirst();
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

}  // namespace

Answer msgBox(QWidget* parent, const QString& text, Buttons buttons, Icon icon) {
    return titledMsgBox(parent, u"Lumaro"_s, text, buttons, icon);
}

Answer titledMsgBox(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    if (MessagesState* script = Hooks::active()) return scriptedAnswer(*script, title, text, buttons, icon);

    QMessageBox box(parent);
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
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    box.exec();

    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: break;
    }
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

ScriptedMessages::ScriptedMessages() { Hooks::push(this); }

ScriptedMessages::~ScriptedMessages() { Hooks::pop(this); }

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
