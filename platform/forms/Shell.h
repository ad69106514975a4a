#pragma once

#include <QList>
#include <QUrl>

// Opening a document or address with the desktop's handler.
namespace forms {

void openUrl(const QUrl& url);

// While one exists, nothing is opened: the addresses are recorded. For tests.
class ScriptedShell {
public:
    ScriptedShell();
    ~ScriptedShell();
    ScriptedShell(const ScriptedShell&) = delete;
    ScriptedShell& operator=(const ScriptedShell&) = delete;
    const QList<QUrl>& opened() const;
};

}  // namespace forms
