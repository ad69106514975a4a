#include "lm_contentedit/wlmtool.h"

#include "lm_contentedit/BesideEditor.h"
#include "lm_contentedit/ContentFiles.h"
#include "lm_contentedit/EditorStore.h"
#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/content.h"
#include "lm_contentedit/webloomModule.h"
#include "platform/forms/AreaBeside.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/forms/WmFrames.h"
#include "platform/text/Cp932.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

QPointer<wlmtool>& openTool() {
    static QPointer<wlmtool> tool;
    return tool;
}

}  // namespace

wlmtool* wlmtool::open(content& library) {
    if (wlmtool* t = openTool()) {
        t->raise();
        return t;
    }
    auto* t = new wlmtool(library);
    try {
        t->load(library);
    } catch (...) {
        delete t;
        throw;
    }
    openTool() = t;
    // The page editor names its window, so the palettes and this window stay above it as its tool windows
    // (on top instead where it cannot be named).
    t->editorWindow_.reset(besideeditor::foreignWindow(webloomModule::WebloomWindow()));
    palettes::showPalettes(library, t->editorWindow_.get());
    t->showBeside(t->editorWindow_.get());
    // The page editor stands beside that column, as the word processor does, not under it.
    if (QWindow* editor = t->editorWindow_.get()) {
        QList<const QWidget*> column{t};
        for (const QWidget* palette : palettes::openPalettes()) column << palette;
        if (const QRect area = forms::areaBeside(column); !area.isEmpty()) forms::wm::moveClientArea(editor->winId(), area);
    }
    return t;
}

wlmtool* wlmtool::current() { return openTool(); }

wlmtool::~wlmtool() = default;

wlmtool::wlmtool(content& library) : EditorToolWindow(u"wlmtool"_s), library_(&library) {
    openTimer.setObjectName(u"openTimer"_s);
    connect(&openTimer, &forms::OneShotTimer::timeout, this, &wlmtool::openStoredPage);
    connect(finishButton, &QAction::triggered, this, &wlmtool::onFinish);
    connect(cancelButton, &QAction::triggered, this, &QWidget::close);
}

void wlmtool::load(content& library) {
    save_flag = 0;
    openTimer.setEnabled(false);
    docPath = contentstore::pageDocumentOf(library.conn, library.f_content_no);
    if (!docPath.isEmpty()) {
        save_flag = 2;
        openTimer.setInterval(1000);
        openTimer.setEnabled(true);
    }
}

void wlmtool::openStoredPage() { webloomModule::OpenWlmFile(docPath); }

void wlmtool::onFinish() {
    content* library = library_.data();
    if (!library) return;
    // Saved before the stored page was opened, the empty page would take its place.
    if (openTimer.isEnabled()) {
        openTimer.setEnabled(false);
        openStoredPage();
    }
    if (savePage(*library)) close();
}

// Nothing is stored unless the editor wrote both files and the HTML could be read back; the window then
// stays, with the page still in the editor.
bool wlmtool::savePage(content& library) {
    webloomModule::SetCgiAddress(library.CgiAddress);
    QString document = docPath;
    const bool isNew = save_flag != 2;
    try {
        if (isNew) document = contentfiles::newFile(contentfiles::pageFolder(), u".wlm"_s);
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return false;
    }
    const QString htmlPath = contentfiles::htmlOutputOf(document);
    const auto discard = [&] {
        // Files made for a new page that is not stored would only lie about.
        if (isNew) {
            QFile::remove(document);
            QFile::remove(htmlPath);
        }
    };
    const auto fail = [&](const QString& message, const QString& path) {
        discard();
        forms::msgBox(this, message + u"\n"_s + path, forms::Buttons::Ok, forms::Icon::Exclamation);
        return false;
    };
    if (!webloomModule::SaveWlmFile(document)) return fail(u"ウェブルームでページを保存できませんでした。"_s, document);
    if (!webloomModule::OutputHtml(htmlPath)) return fail(u"ウェブルームでHTMLを書き出せませんでした。"_s, htmlPath);
    QFile file(htmlPath);
    const std::optional<QString> html =
        file.open(QIODevice::ReadOnly) ? text::decodeCp932(file.readAll()) : std::optional<QString>();
    if (!html) return fail(u"HTMLファイルを読み込めません。"_s, htmlPath);
    try {
        const std::optional<QString> newPath = isNew ? std::optional<QString>(document) : std::nullopt;
        if (!contentstore::savePage(library.conn, library.f_content_no, newPath, *html))
            return fail(u"コンテンツが見つからないため、保存できません。"_s, document);
    } catch (const std::exception& e) {
        discard();
        forms::reportFailure(this, e);
        return false;
    }
    return true;
}

void wlmtool::closeEvent(QCloseEvent* event) {
    openTimer.setEnabled(false);
    webloomModule::CloseWebloom();
    if (content* library = library_.data()) {
        forms::showWindow(library, nullptr);
        library->init_form();
        library->disableCommands();
    }
    palettes::unloadPalettes();
    EditorToolWindow::closeEvent(event);
}
