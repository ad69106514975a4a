#include "platform/forms/Dialogs.h"

#include "platform/forms/FileFilter.h"
#include "platform/forms/ScriptHooks.h"
#include "platform/forms/WindowPlacement.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace forms {
namespace {

struct DialogsState {
    QStringList files;
    QList<std::optional<QString>> texts;  // nullopt: cancelled
    QList<std::function<void(QDialog*)>> modals;
    QList<FileDialogRequest> fileRequests;
    int modalsShown = 0;
};
using Hooks = detail::HookStack<ScriptedDialogs, DialogsState>;

// An empty queue answers "cancel", so a test that forgot an answer fails instead of hanging.
QString scriptedFile(DialogsState& state, const FileDialogRequest& request) {
    state.fileRequests.append(request);
    return state.files.isEmpty() ? QString() : state.files.takeFirst();
}

QString proposedPath(const FileDialogRequest& request) {
    if (request.fileName.isEmpty()) return request.startFolder;
    if (request.startFolder.isEmpty()) return request.fileName;
    return QDir(request.startFolder).filePath(request.fileName);
}

// Icons and type names from the file's name alone. Qt's own provider (and a platform theme's) asks the MIME
// database, which opens every file of the folder shown whose name says too little (a book, its -wal and
// -shm) to read its first bytes; closing that descriptor drops every POSIX lock this process holds on the
// file, and SQLite's locking of an open book relies on them.
class NameOnlyIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        if (info.isDir()) return icon(Folder);
        return QIcon::fromTheme(byName(info).iconName(), icon(File));
    }
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);  // folders and the like: no MIME look-up
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType byName(const QFileInfo& info) {
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

struct FileDialogKind {
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    QFileDialog::Options options;
};

// Qt's own dialog, never a native or portal one (they look into the files they show as they please). The
// proposed file is chosen only once the icons are ours: choosing it looks at it at once.
QString runFileDialog(QWidget* parent, const QString& title, const QString& proposed, const QString& filters,
                      const FileDialogKind& kind, QString* chosenFilter = nullptr) {
    const QFileInfo proposedInfo(proposed);
    const bool folderOnly = proposed.isEmpty() || proposedInfo.isDir();
    NameOnlyIcons icons;
    // With the attribute set while it is made, the dialog makes no platform helper either.
    const bool nativeWasOff = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QFileDialog dialog(parent, title, folderOnly ? proposed : proposedInfo.path());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeWasOff);
    dialog.setOptions(kind.options | QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setFileMode(kind.mode);
    dialog.setAcceptMode(kind.accept);
    if (!filters.isEmpty()) dialog.setNameFilter(filters);
    if (chosenFilter && !chosenFilter->isEmpty()) dialog.selectNameFilter(*chosenFilter);
    if (!folderOnly) dialog.selectFile(proposedInfo.fileName());
    if (dialog.exec() != QDialog::Accepted) return {};
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString getOpenFileName(QWidget* parent, const FileDialogRequest& request) {
    if (DialogsState* script = Hooks::active()) return scriptedFile(*script, request);
    return runFileDialog(parent, request.title, proposedPath(request), qtFileFilter(request.filter),
                         {QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}});
}

QString getSaveFileName(QWidget* parent, const FileDialogRequest& request) {
    const QString filters = qtFileFilter(request.filter);
    QString chosenFilter = filters.section(u";;"_s, 0, 0);  // a script answers with the first one
    QString path;
    if (DialogsState* script = Hooks::active()) {
        path = scriptedFile(*script, request);
    } else {
        // Choosing an existing file is an answer, not a mistake: the callers decide what to do with it.
        path = runFileDialog(parent, request.title, proposedPath(request), filters,
                             {QFileDialog::AnyFile, QFileDialog::AcceptSave, QFileDialog::DontConfirmOverwrite},
                             &chosenFilter);
    }
    const QString name = QFileInfo(path).fileName();
    for (const QString& pattern : request.typedPatterns.split(u' ', Qt::SkipEmptyParts))
        if (QDir::match(pattern, name)) return path;
    return withFilterExtension(path, chosenFilter);
}

QString getExistingDirectory(QWidget* parent, const QString& title, const QString& startFolder) {
    if (DialogsState* script = Hooks::active()) return scriptedFile(*script, {title, startFolder, {}, {}});
    return runFileDialog(parent, title, startFolder, {},
                         {QFileDialog::Directory, QFileDialog::AcceptOpen, QFileDialog::ShowDirsOnly});
}

bool getText(QWidget* parent, const QString& title, const QString& label, QString* text) {
    std::optional<QString> answer;
    if (DialogsState* script = Hooks::active()) {
        if (!script->texts.isEmpty()) answer = script->texts.takeFirst();
    } else {
        bool ok = false;
        const QString entered =
            QInputDialog::getText(parent, title, label, QLineEdit::Normal, text ? *text : QString(), &ok);
        if (ok) answer = entered;
    }
    if (!answer) return false;
    if (text) *text = *answer;
    return true;
}

namespace {

int runModal(QDialog* dialog) {
    DialogsState* script = Hooks::active();
    if (!script) return dialog->exec();

    ++script->modalsShown;
    if (script->modals.isEmpty()) {
        dialog->setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    const std::function<void(QDialog*)> run = script->modals.takeFirst();
    QPointer<QDialog> guard(dialog);
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    run(dialog);
    if (!guard) return QDialog::Rejected;
    if (!dialog->isVisible()) return dialog->result();
    // Left open: as if the user had closed it.
    dialog->reject();
    if (guard && dialog->isVisible()) dialog->hide();
    return QDialog::Rejected;
}

}  // namespace

int execModal(QDialog* dialog) {
    const QPointer<QWidget> owner = dialog->parentWidget() ? dialog->parentWidget()->window() : currentOwner();
    placeWindow(dialog, owner);
    int result = QDialog::Rejected;
    {
        ModalScope scope(dialog);
        result = runModal(dialog);
    }
    returnActivation(owner);
    return result;
}

ModalChain::ModalChain() = default;

ModalChain::~ModalChain() = default;

void ModalChain::exec(QDialog* first) {
    if (waiting_ || Hooks::active()) {
        execModal(first);
        return;
    }
    const QPointer<QWidget> owner = first->parentWidget() ? first->parentWidget()->window() : currentOwner();
    waiting_ = true;
    show(first, owner);
    // One step of the loop at a time, the windows looked at when control is back here: a turn hides one
    // window before it shows the next, and a nested wait may run in between.
    while (anyShown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    waiting_ = false;
    scopes_.clear();
    windows_.clear();
    returnActivation(owner);
}

void ModalChain::turn(QWidget* from, QDialog* to) {
    if (from) from->hide();
    if (waiting_) show(to, from);
    else execModal(to);
}

void ModalChain::show(QDialog* window, QWidget* owner) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
        windows_.emplace_back(window);
        scopes_.push_back(std::make_unique<ModalScope>(window));
    }
    window->setWindowModality(Qt::ApplicationModal);
    showWindow(window, owner);
}

bool ModalChain::anyShown() const {
    for (const QPointer<QDialog>& w : windows_)
        if (const QDialog* window = w.data(); window && window->isVisible()) return true;
    return false;
}

ScriptedDialogs::ScriptedDialogs() { Hooks::push(this); }

ScriptedDialogs::~ScriptedDialogs() { Hooks::pop(this); }

void ScriptedDialogs::chooseFile(const QString& path) { Hooks::of(this).files.append(path); }

void ScriptedDialogs::enterText(const QString& text) { Hooks::of(this).texts.append(text); }

void ScriptedDialogs::cancelText() { Hooks::of(this).texts.append(std::nullopt); }

void ScriptedDialogs::onModal(std::function<void(QDialog*)> script) {
    Hooks::of(this).modals.append(std::move(script));
}

const QList<FileDialogRequest>& ScriptedDialogs::fileRequests() const { return Hooks::of(this).fileRequests; }

int ScriptedDialogs::modalsShown() const { return Hooks::of(this).modalsShown; }

}  // namespace forms
