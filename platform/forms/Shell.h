#pragma once

#include <QList>
#include <QUrl>

// Opening a document or address with the desktop's handler.
namespace forms {

// False when no handler could be started (no browser, say).
bool openUrl(const QUrl& url);

// While one exists, nothing is opened: the addresses are recorded, and each opening succeeds unless
// failOpening(true) was called. For tests.
class ScriptedShell {
public:
    ScriptedShell();
    ~ScriptedShell();
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;
    const QList<QUrl>& opened() const;
    void failOpening(bool fail);
};

}  // namespace forms
