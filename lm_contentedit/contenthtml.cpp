/*
 * Shows a single modeless chooser for how HTML text is made. open reuses the instance held in a
 * static QPointer, which turns null once WA_DeleteOnClose deletes the window, so a second call
 * only raises the first one. OK opens the page editor or the tag editor, records in okClicked
 * whether that worked, and closes. closeEvent shows the library again unless an editor took over.
 */
#include "lm_contentedit/contenthtml.h"

#include "lm_contentedit/content.h"
#include "lm_contentedit/contenttext.h"
#include "lm_contentedit/webloomModule.h"
#include "lm_contentedit/wlmtool.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

QPointer<contenthtml>& openDialog() {
    // QPointer clears itself when the dialog is deleted on close, so current() never returns a
    // dangling pointer.
    static QPointer<contenthtml> dialog;
    return dialog;
}

}  // namespace

contenthtml* contenthtml::open(content& library) {
    if (contenthtml* d = openDialog()) {
        d->raise();
        d->activateWindow();
        return d;
    }
    auto* d = new contenthtml(library);
    openDialog() = d;
    library.hide();
    forms::showWindow(d, &library);
    return d;
}

contenthtml* contenthtml::current() { return openDialog(); }

contenthtml::contenthtml(content& library)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      library_(&library) {
    setObjectName(u"contenthtml"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"作成方法選択"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    webloomOption = named(new QRadioButton(u"ｳｪﾌﾞﾙｰﾑで作成"_s, this), u"webloomOption"_s);
    tagsOption = named(new QRadioButton(u"HTMLタグで作成"_s, this), u"tagsOption"_s);
    okButton = named(new QPushButton(u"OK"_s, this), u"okButton"_s);
    cancelButton = named(new QPushButton(u"キャンセル"_s, this), u"cancelButton"_s);
    webloomOption->setChecked(true);
    okButton->setDefault(true);
    webloomOption->setGeometry(forms::twipsRect(240, 180, 1900, 300));
    tagsOption->setGeometry(forms::twipsRect(240, 600, 1900, 300));
    okButton->setGeometry(forms::twipsRect(120, 1200, 975, 375));
    cancelButton->setGeometry(forms::twipsRect(1200, 1200, 975, 375));
    setFixedSize(forms::twipsToPixels(2295), forms::twipsToPixels(1770));  // widened for its title when placed
    connect(okButton, &QPushButton::clicked, this, &contenthtml::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
}

void contenthtml::onOk() {
    content* library = library_.data();
    // The library may already be gone, since library_ is a QPointer; then OK does nothing.
    if (!library) return;
    // close() runs either way; okClicked decides in closeEvent whether the library comes back.
    okClicked = webloomOption->isChecked() ? openPageEditor(*library) : openTagEditor(*library);
    close();
}

bool contenthtml::openPageEditor(content& library) {
    // Set first, so that clicks in the substitution palette are routed to page-editor insertion
    // (contentreplace::nodeClick).
    library.mode = content::Mode::PageEditor;
    webloomModule::OpenWebloom(u"SHOW"_s);  // without an editor the tool window stands all the same
    library.hide();
    hide();
    try {
        wlmtool::open(library)->raise();
    } catch (const std::exception& e) {
        // Undoes the OpenWebloom call above. Returning false lets closeEvent bring the hidden
        // library back.
        webloomModule::CloseWebloom();
        forms::reportFailure(&library, e);
        return false;
    }
    return true;
}

bool contenthtml::openTagEditor(content& library) {
    library.hide();
    hide();
    try {
        // Throws when the item cannot be read or its transaction cannot begin. Returning false
        // then lets closeEvent show the library again.
        contenttext::open(library);
    } catch (const std::exception& e) {
        forms::reportFailure(&library, e);
        return false;
    }
    return true;
}

// Not a dialog, so no default button of its own: Enter presses OK for the chosen method, or the button
// that has the focus.
void contenthtml::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a bare Enter is handled. The keypad flag is masked out, so keypad Enter counts, while
    // Ctrl+Enter goes to the base class.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With Cancel focused, Enter closes; with no button focused, it presses OK.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused ? focused : okButton)->click();
}

void contenthtml::closeEvent(QCloseEvent* event) {
    // Only after a cancel, a close, or a failed editor start.
    if (!okClicked)
        if (content* library = library_.data()) forms::showWindow(library, nullptr);
    QWidget::closeEvent(event);
}
