#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace forms {

// YesNoDefaultNo: Enter answers No (a step that cannot be undone once begun). OkCancelDefaultCancel: Enter
// answers Cancel (an OK that drops what the user has not dealt with).
enum class Buttons { Ok, YesNo, OkCancel, YesNoDefaultNo, OkCancelDefaultCancel };
enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No };

// Every message box of the program: title "Lumaro", modal to parent (without one, to the current owner,
// WindowPlacement.h), which is active again once the box closes. Returns the button pressed (closing the
// box counts as Cancel, or No for Yes/No).
Answer msgBox(QWidget* parent, const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None);
// The same under another title (a component library that names its own boxes).
Answer titledMsgBox(QWidget* parent, const QString& title, const QString& text, Buttons buttons = Buttons::Ok,
                    Icon icon = Icon::None);

// While one exists, no box opens: each one shown is recorded and answered from the queue
// (when the queue is empty, as Enter answers: Ok, Yes for Yes/No, No for YesNoDefaultNo, Cancel for
// OkCancelDefaultCancel). For tests.
class ScriptedMessages {
public:
    struct Shown {
        QString text;
        Buttons buttons;
        Icon icon;
        QString title;
    };
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void answer(Answer a);             // queues the answer to the next box
    const QList<Shown>& shown() const;
    QStringList texts() const;         // the texts of the boxes shown, in order
    void clear();
};

}  // namespace forms
