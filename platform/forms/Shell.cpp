#include "Shell.h"

#include "ScriptHooks.h"

#include <QDesktopServices>

namespace forms {
namespace {

struct ShellState {
    QList<QUrl> opened;
};
using Hooks = detail::HookStack<ScriptedShell, ShellState>;

}  // namespace

void openUrl(const QUrl& url) {
    if (ShellState* script = Hooks::active()) {
        script->opened.append(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

ScriptedShell::ScriptedShell() { Hooks::push(this); }

ScriptedShell::~ScriptedShell() { Hooks::pop(this); }

const QList<QUrl>& ScriptedShell::opened() const { return Hooks::of(this).opened; }

}  // namespace forms
