#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The application object: previous instance, command line and Qt's own texts (the program folder is
// ProgramFolder.h).
namespace forms {

// True when another process of this user holds the program's instance lock. The first call that
// finds none takes the lock for the rest of this process. lockPath overrides the lock file (tests);
// by default it lies in the user's runtime folder.
bool previousInstance(const QString& lockPath = QString());

// The book named on the command line: the first argument after the program, or "".
QString commandLineBook(const QStringList& arguments);

// Installs Qt's Japanese translations (qtbase_ja.qm), so that the buttons of message boxes and the
// labels of file dialogs read in Japanese whatever the environment's locale: the program is Japanese.
// Call once the application object exists; false when the translation file cannot be loaded.
bool loadQtTranslations();

// The end a desktop session asks of the program (SIGTERM at logout or shutdown, SIGHUP when its terminal
// closes, SIGINT for Ctrl+C): `end` runs on the main thread at the next turn of its event loop (a modal
// window's included), and the process then ends at once with 128 + the signal's number. Call once the
// application object exists.
void endOnSignals(std::function<void()> end);

// Work such an end must not cut in the middle (a run between handing a message over and recording what came
// of it): while one lives, the end asks each to stop (`stop`, as its 中止 would) and comes once the last has
// gone, at most 30 s later. Main thread only.
class UnfinishedWork {
public:
    explicit UnfinishedWork(std::function<void()> stop);
    ~UnfinishedWork();
    UnfinishedWork(const UnfinishedWork&) = delete;
    UnfinishedWork& operator=(const UnfinishedWork&) = delete;

private:
    std::function<void()> stop_;
    friend void endOnSignals(std::function<void()> end);
};

// Makes the program's one font family (VL Gothic, which covers half-width katakana and the marks
// Japanese addresses use) the default of every window, at the platform's size. Without it a window
// made without a parent draws Latin text in the default face and Japanese in a fallback face.
void useProgramFont();

}  // namespace forms
