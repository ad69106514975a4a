#include "lm_contentedit/contenttext.h"

#include "addressbook/NamedFile.h"
#include "lm_contentedit/EditorStore.h"
#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/content.h"
#include "lm_contentedit/importfile.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/Twips.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/text/Cp932.h"
#include "windowparts/TreeWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

QPointer<contenttext>& openEditor() {
    static QPointer<contenttext> editor;
    return editor;
}

}  // namespace

contenttext* contenttext::open(content& library) {
    if (contenttext* e = openEditor()) {
        e->raise();
        e->activateWindow();
        return e;
    }
    auto* e = new contenttext(library);
    try {
        e->load(library);
    } catch (...) {
        delete e;
        throw;
    }
    openEditor() = e;
    library.hide();
    forms::showWindow(e, &library);
    palettes::showPalettes(library, e->windowHandle());
    // The palettes stand beside the editor; typing goes to the editor.
    e->activateWindow();
    e->textEdit->setFocus();
    return e;
}

contenttext* contenttext::current() { return openEditor(); }

contenttext::contenttext(content& library) : library_(&library) {
    setObjectName(u"contenttext"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(u"VL Gothic"_s, 9));
    toolBar = named(new QToolBar(this), u"toolBar"_s);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto add = [this](const QString& name, const QString& caption, QStyle::StandardPixmap picture) {
        return named(toolBar->addAction(style()->standardIcon(picture), caption), name);
    };
    importButton = add(u"importButton"_s, u"取込み"_s, QStyle::SP_DialogOpenButton);
    attachButton = add(u"attachButton"_s, u"添付"_s, QStyle::SP_FileLinkIcon);
    toolBar->addSeparator();
    okButton = add(u"okButton"_s, u"ＯＫ"_s, QStyle::SP_DialogOkButton);
    cancelButton = add(u"cancelButton"_s, u"ｷｬﾝｾﾙ"_s, QStyle::SP_DialogCancelButton);
    // The caption "ＯＫ" shows no key mark; Alt+O presses it all the same, as OK in the other windows.
    okButton->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    forms::reachByKeyboard(toolBar);
    textEdit = named(new QPlainTextEdit(this), u"textEdit"_s);
    textEdit->setTabChangesFocus(true);  // Tab goes on to the toolbar, as in the other windows
    connect(importButton, &QAction::triggered, this, &contenttext::onImport);
    connect(attachButton, &QAction::triggered, this, &contenttext::onAttach);
    connect(okButton, &QAction::triggered, this, &contenttext::onOk);
    connect(cancelButton, &QAction::triggered, this, &QWidget::close);
    resize(forms::twipsToPixels(9270), forms::twipsToPixels(5370));
}

void contenttext::load(content& library) {
    htmlMode_ = library.mode == content::Mode::Html;
    const auto part = htmlMode_ ? contentstore::TextPart::Html : contentstore::TextPart::Text;
    // A missing row opens empty; ＯＫ then says that it cannot be stored.
    const QString stored = contentstore::textOf(library.conn, library.f_content_no, part).value_or(QString());
    setWindowTitle(htmlMode_ ? u"HTMLコンテンツの作成"_s : u"テキストコンテンツの作成"_s);
    attachButton->setEnabled(!htmlMode_);
    textEdit->setPlainText(stored);
    library.conn.beginTrans();
    inTransaction_ = true;
}

QString contenttext::text() const {
    // The raw text keeps every character (toPlainText would turn no-break spaces into blanks); only the
    // separators between lines become CR LF, the line break of every content the merge and the mail read.
    QString s = textEdit->document()->toRawText();
    s.replace(QChar::ParagraphSeparator, u"\r\n"_s);
    s.replace(QChar::LineSeparator, u"\r\n"_s);
    return s;
}

void contenttext::onImport() {
    const QString filter = htmlMode_ ? u"HTML Files(*.htm,*.html)|*.htm;*.html|All Files(*.*)|*.*"_s
                                     : u"Text Files(*.txt)|*.txt|All Files(*.*)|*.*"_s;
    const QString path = forms::getOpenFileName(this, {QString(), QString(), filter, QString()});
    if (path.isEmpty()) return;
    // The text goes out in mails: no more than a mail can carry, and nothing waits on a FIFO or a device.
    QString why;
    const std::optional<QByteArray> bytes = namedfile::read(path, namedfile::kMailBytes, &why);
    if (!bytes) {
        forms::msgBox(this, u"ファイルを読み込めません。\n"_s + path + u"\n"_s + why, forms::Buttons::Ok,
                      forms::Icon::Exclamation);
        return;
    }
    const std::optional<QString> read = text::decodeCp932(*bytes);
    if (!read) {
        forms::msgBox(this, u"Shift-JISのテキストではないため、読み込めません。\n"_s + path, forms::Buttons::Ok,
                      forms::Icon::Exclamation);
        return;
    }
    textEdit->setPlainText(*read);
}

void contenttext::onAttach() {
    content* library = library_.data();
    if (!library) return;
    try {
        importfile dialog(*library, this);
        forms::execModal(&dialog);
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
    }
}

void contenttext::onOk() {
    content* library = library_.data();
    if (!library) return;
    const QString value = text();
    if (value.isEmpty()) {
        forms::msgBox(this, u"コンテンツ内容が入力されていません"_s);
        return;
    }
    try {
        const auto part = htmlMode_ ? contentstore::TextPart::Html : contentstore::TextPart::Text;
        if (!contentstore::saveText(library->conn, library->f_content_no, part, value)) {
            // The item was deleted meanwhile: closing now would lose the text without a word.
            forms::msgBox(this, u"コンテンツが見つからないため、保存できません。"_s, forms::Buttons::Ok,
                          forms::Icon::Exclamation);
            return;
        }
        library->conn.commitTrans();
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
        return;
    }
    inTransaction_ = false;
    textSaved = true;
    close();
}

void contenttext::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    treewindow::layOut(this, toolBar, textEdit);
}

void contenttext::closeEvent(QCloseEvent* event) {
    if (content* library = library_.data()) {
        // A library closed first has ended the transaction with its connection.
        if (!textSaved && inTransaction_ && library->conn.isOpen()) {
            try {
                library->conn.rollbackTrans();
            } catch (const std::exception& e) {
                forms::reportFailure(this, e);
            }
            inTransaction_ = false;
        }
        forms::showWindow(library, nullptr);  // where it was before the editor
        library->init_form();
        library->disableCommands();
    }
    palettes::unloadPalettes();
    QWidget::closeEvent(event);
}
