#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
