#pragma once

#include <QString>
#include <QStringList>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace forms {

// A file dialog as the program describes it; filter in the form "Lumaro ﾃﾞｰﾀﾍﾞｰｽ (*.lmdb)|*.lmdb"
// (description|patterns pairs joined by '|').
struct FileDialogRequest {
    QString title;
    QString startFolder;
    QString filter;
    QString fileName;  // proposed file name
    // Save dialogs: patterns ("*.xls", space separated) of names the user may type beyond the filter's;
    // such a name is kept as typed instead of getting the filter's extension.
    QString typedPatterns = {};
};

// The chosen path, or "" when cancelled. The save dialog does not ask before an existing file is chosen;
// a typed name without the chosen filter's extension gets it (FileFilter.h), unless it matches typedPatterns.
QString getOpenFileName(QWidget* parent, const FileDialogRequest& request);
QString getSaveFileName(QWidget* parent, const FileDialogRequest& request);
QString getExistingDirectory(QWidget* parent, const QString& title, const QString& startFolder);

// A one-line input box; false when cancelled.
bool getText(QWidget* parent, const QString& title, const QString& label, QString* text);

// Shows a window modally and returns its result (QDialog::Accepted or Rejected). It opens placed as
// WindowPlacement.h says (its owner: its parent's window, else the current owner), and the owner is
// active again once it closes. Tests take over
// with ScriptedDialogs: the window is shown without a modal loop, handed to the script, and its
// result read when the script returns (a window the script left open is rejected and hidden).
int execModal(QDialog* dialog);

class ModalScope;

// Windows that take turns in one modal wait, as the steps of a transfer do: exec shows the first window
// modally and returns once none of the chain's windows is shown; within that wait, turn hides one window
// and shows another modally in its place (back to an earlier one too), and the wait goes on. The wait
// looks only when control is back in it: a window hidden under a nested wait (a message box, a run
// window) or hidden and shown again in one step does not end it. No window of the chain runs exec()
// (a second exec() of a window still waiting returns at once).
// Tests: while ScriptedDialogs answers, each window of the chain is a modal window of the script (exec and
// turn take the next script, as execModal does).
class ModalChain {
public:
    ModalChain();
    ~ModalChain();
    ModalChain(const ModalChain&) = delete;
    ModalChain& operator=(const ModalChain&) = delete;

    void exec(QDialog* first);
    // to shown modally in place of from (hidden); with no wait of the chain running, to in a wait of
    // its own (execModal).
    void turn(QWidget* from, QDialog* to);
    bool waiting() const { return waiting_; }

private:
    void show(QDialog* window, QWidget* owner);
    bool anyShown() const;

    bool waiting_ = false;
    std::vector<QPointer<QDialog>> windows_;
    std::vector<std::unique_ptr<ModalScope>> scopes_;  // each window the innermost modal one while shown
};

// While one exists, file and input dialogs and modal windows do not wait for a user: they take
// the queued answers, in order. For tests.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void chooseFile(const QString& path);  // the next file or folder dialog returns path ("" = cancel)
    void enterText(const QString& text);   // the next input box returns text
    void cancelText();                     // the next input box is cancelled
    void onModal(std::function<void(QDialog*)> script);  // drives the next modal window

    const QList<FileDialogRequest>& fileRequests() const;  // what the file dialogs were asked
    int modalsShown() const;
};

}  // namespace forms
