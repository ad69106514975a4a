/*
 * Routes openUrl to the desktop handler or, while a ScriptedShell lives, to the newest one's
 * recorded state, which each scripted shell pushes on construction and pops on destruction.
 */
#include "platform/forms/Shell.h"

#include "platform/forms/ScriptHooks.h"

#include <QDesktopServices>

namespace forms {
namespace {

struct ShellState {
    QList<QUrl> opened;
    bool fail = false;
};
using Hooks = detail::HookStack<ScriptedShell, ShellState>;

}  // namespace

bool openUrl(const QUrl& url) {
    // Only the newest live hook records the address.
    if (ShellState* script = Hooks::active()) {
        script->opened.append(url);
        return !script->fail;
    }
    return QDesktopServices::openUrl(url);
}

ScriptedShell::ScriptedShell() { Hooks::push(this); }

ScriptedShell::~ScriptedShell() { Hooks::pop(this); }

const QList<QUrl>& ScriptedShell::opened() const { return Hooks::of(this).opened; }

void ScriptedShell::failOpening(bool fail) { Hooks::of(this).fail = fail; }

}  // namespace forms
