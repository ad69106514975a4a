#pragma once
// The routines by which a library drives the word processor for its user: take the running one or start
// one, make or open a document, tell whether a document is open already, type at the user's cursor, close,
// quit. Each library keeps its own object (its own word processor, window and document references) and its
// own message for a document that is open already.

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace office {
class Application;
class Document;
}  // namespace office

class WordRoutines {
public:
    // openMessage follows the path in the message of CheckDocumentOpen.
    explicit WordRoutines(QString openMessage);

    std::shared_ptr<office::Application> WordApp;  // the word processor
    std::shared_ptr<office::Document> WordWindow;  // the document whose window takes the typing
    std::shared_ptr<office::Document> WordDoc;     // the document made or opened last

    // None of these reports a failure; a word processor that cannot start leaves them without a document,
    // and startFailure() then says why.
    void GetWordApplication();
    void NewWordDocument();
    void OpenWordDocument(const QString& path, bool visible);
    bool CheckDocumentOpen(const QString& path);
    void TypeWordText(const QString& text);
    // These pass a failure on to the caller. With no word processor held they do nothing (starting one
    // only to quit it would help nobody).
    void QuitWord();
    void CloseWordDocument();

    // Why the word processor could not be started by the last routine that tried; empty when it could.
    QString startFailure() const { return startFailure_; }
    void forgetDocument() { WordDoc.reset(); }

private:
    // The running word processor, else a new one; empty (and startFailure set) when none can start.
    std::shared_ptr<office::Application> runningOrNew();

    QString openMessage_;
    QString startFailure_;
};

// Has the word processor's document windows stand beside windows (the program's own, which stay in view
// while a document shows): on the largest part of their screen that none of them covers, not maximised.
// The word processor is another program, so they cannot be kept above it; this keeps it off them. No
// windows: the word processor places its windows itself again.
void placeWordBeside(const QList<const QWidget*>& windows);

// placeWordBeside(windows) for as long as it lives (a run showing merged letters keeps its window in view);
// then the word processor places its windows itself again.
class WordBeside {
public:
    explicit WordBeside(const QList<const QWidget*>& windows) { placeWordBeside(windows); }
    ~WordBeside() { placeWordBeside({}); }
    WordBeside(const WordBeside&) = delete;
    WordBeside& operator=(const WordBeside&) = delete;
};
