/*
 * Fills WordApp, WordWindow and WordDoc from the running word processor or a newly started one,
 * catching office::Error in every routine except QuitWord and CloseWordDocument. runningOrNew
 * records in startFailure_ why a start failed. CheckDocumentOpen looks only at an already running
 * application. placeWordBeside passes the free screen area on to the provider.
 */
#include "platform/document/WordRoutines.h"

#include "platform/document/Office.h"
#include "platform/forms/AreaBeside.h"
#include "platform/forms/MessageBox.h"

#include <QWidget>

using namespace Qt::StringLiterals;

WordRoutines::WordRoutines(QString openMessage) : openMessage_(std::move(openMessage)) {}

std::shared_ptr<office::Application> WordRoutines::runningOrNew() {
    // Cleared first, so a run that gets an application leaves it empty.
    startFailure_.clear();
    try {
        return office::running();
    } catch (const office::Error& e) {
        // A failure other than NotRunning gives up without trying start(), and startFailure_ stays
        // empty.
        if (e.number() != office::NotRunning) return nullptr;
    }
    try {
        return office::start();
    } catch (const office::Error& e) {
        startFailure_ = e.description();
        return nullptr;
    }
}

void WordRoutines::GetWordApplication() {
    // Keeps an earlier WordApp when none can be had now; NewWordDocument instead overwrites it
    // with null.
    if (auto app = runningOrNew()) WordApp = app;
    if (!WordApp) return;
    try {
        WordWindow = WordApp->activeDocument();
    } catch (const office::Error&) {
        // No document open: the window stays as it was.
    }
}

void WordRoutines::NewWordDocument() {
    WordApp = runningOrNew();
    if (!WordApp) return;
    try {
        WordDoc = WordApp->add();
        WordApp->setVisible(true);
        WordWindow = WordApp->activeDocument();
    } catch (const office::Error&) {
    }
}

void WordRoutines::OpenWordDocument(const QString& path, bool visible) {
    // A document already open only gets the message: it is not reopened, and its visibility is
    // left alone.
    if (CheckDocumentOpen(path)) return;
    if (auto app = runningOrNew()) WordApp = app;
    if (!WordApp) return;
    try {
        WordDoc = WordApp->open(path);
        WordWindow = WordApp->activeDocument();
        WordApp->setVisible(visible);
    } catch (const office::Error&) {
    }
}

bool WordRoutines::CheckDocumentOpen(const QString& path) {
    try {
        WordApp = office::running();
    } catch (const office::Error&) {
        return false;
    }
    try {
        for (const auto& doc : WordApp->documents()) {
            // Case-insensitive match: "/a/B.doc" equals "/A/b.DOC".
            if (doc->fullName().toUpper() != path.toUpper()) continue;
            WordWindow = doc;
            forms::msgBox(nullptr, path + openMessage_, forms::Buttons::Ok, forms::Icon::Information);
            return true;
        }
    } catch (const office::Error&) {
    }
    return false;
}

void WordRoutines::TypeWordText(const QString& text) {
    try {
        GetWordApplication();
        if (WordWindow) WordWindow->typeText(text);
    } catch (const office::Error&) {
    }
}

void WordRoutines::QuitWord() {
    // With AskUser the user may cancel, and the application then keeps running.
    if (WordApp && WordApp->isRunning()) WordApp->quit(office::Close::AskUser);
}

void WordRoutines::CloseWordDocument() {
    if (WordWindow && WordWindow->isOpen()) WordWindow->close(office::Close::AskUser);
}

void placeWordBeside(const QList<const QWidget*>& windows) {
    try {
        office::setWindowArea(forms::areaBeside(windows));
    } catch (const office::Error&) {
    }
}
