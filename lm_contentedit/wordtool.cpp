#include "lm_contentedit/wordtool.h"

#include "lm_contentedit/ContentFiles.h"
#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/WordAutomation.h"
#include "lm_contentedit/content.h"
#include "platform/db/Error.h"
#include "platform/document/Office.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/document/WordRoutines.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QPointer<wordtool>& openTool() {
    static QPointer<wordtool> tool;
    return tool;
}

void tellNotSaved(QWidget* parent, const QString& reason) {
    forms::msgBox(parent, u"文書を保存できませんでした。\n"_s + reason, forms::Buttons::Ok, forms::Icon::Exclamation);
}

}  // namespace

wordtool* wordtool::open(content& library) {
    if (wordtool* t = openTool()) {
        t->raise();
        return t;
    }
    auto* t = new wordtool(library);
    openTool() = t;
    library.hide();
    // Writer is another program whose window cannot be named here: the palettes and the tool window stay
    // on top while it edits, and its window opens on the rest of the screen.
    palettes::showPalettes(library, nullptr);
    t->showBeside(nullptr);
    t->raise();  // the tool window once, then the palettes above it
    palettes::RaisePalettes();
    QList<const QWidget*> beside{t};
    for (const QWidget* palette : palettes::openPalettes()) beside << palette;
    placeWordBeside(beside);
    t->openDocument(library);
    return t;
}

wordtool* wordtool::current() { return openTool(); }

wordtool::wordtool(content& library) : EditorToolWindow(u"wordtool"_s), library_(&library) {
    connect(finishButton, &QAction::triggered, this, [this] { onButton(true); });
    connect(cancelButton, &QAction::triggered, this, [this] { onButton(false); });
}

void wordtool::openDocument(content& library) {
    WordRoutines& word = WordAutomation();
    word.forgetDocument();  // a document of an earlier command is never this window's to store
    QString stored;
    try {
        db::Recordset rs = library.conn.query(u"select doc_filename from content where content_no=?"_s,
                                              {library.f_content_no});
        if (!rs.eof()) stored = rs.text(u"DOC_FILENAME"_s);
    } catch (const db::Error&) {
    }
    if (!stored.isEmpty()) {
        save_flag = 2;
        if (QFileInfo(stored).isFile()) {
            word.OpenWordDocument(stored, true);
        } else {
            save_flag = 0;
            word.NewWordDocument();
        }
    } else {
        save_flag = 0;
        word.NewWordDocument();
    }
    if (!word.startFailure().isEmpty())
        forms::msgBox(this, u"文書の編集には LibreOffice Writer が必要です。\n"_s + word.startFailure(),
                      forms::Buttons::Ok, forms::Icon::Exclamation);
}

void wordtool::onButton(bool finish) {
    WordRoutines& word = WordAutomation();
    try {
        word.WordApp = office::running();
    } catch (const office::Error&) {
        close();  // the user has quit the word processor: nothing is saved or written
        return;
    }
    if (finish) {
        if (!(save_flag == 0 ? storeNewDocument() : storeInPlace())) return;
    } else if (word.WordDoc && word.WordDoc->isOpen()) {
        try {
            word.WordDoc->close(office::Close::Discard);
        } catch (const office::Error&) {
        }
    }
    close();
}

// The document this window made is written to a new file of worddata, and only a written file is recorded.
bool wordtool::storeNewDocument() {
    const std::shared_ptr<office::Document> doc = WordAutomation().WordDoc;
    if (!doc || !doc->isOpen()) {
        tellNotSaved(this, u"文書は閉じられています。"_s);
        return false;
    }
    QString path;
    try {
        path = contentfiles::newFile(contentfiles::wordFolder(), u".doc"_s);
        doc->saveAs(path);
        if (QFileInfo(path).size() == 0) throw office::Error(office::Failed, path);
    } catch (const std::exception& e) {
        if (!path.isEmpty()) QFile::remove(path);
        const auto* failure = dynamic_cast<const office::Error*>(&e);
        tellNotSaved(this, failure ? failure->description() : QString::fromStdString(e.what()));
        return false;
    }
    if (content* library = library_.data()) {
        try {
            library->conn.execute(u"update content set doc_filename=?,update_date=? where content_no=?"_s,
                                  {path, QDate::currentDate(), library->f_content_no});
        } catch (const db::Error& e) {
            QFile::remove(path);
            tellNotSaved(this, e.message());
            return false;
        }
    }
    try {
        doc->close(office::Close::Save);
    } catch (const office::Error&) {
    }
    return true;
}

bool wordtool::storeInPlace() {
    const std::shared_ptr<office::Document> doc = WordAutomation().WordDoc;
    if (!doc || !doc->isOpen()) return true;  // open already before, or closed by the user: nothing of ours
    try {
        doc->close(office::Close::Save);
    } catch (const office::Error& e) {
        tellNotSaved(this, e.description());
        return false;
    }
    return true;
}

void wordtool::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {  // the window manager's close: this window ends by its buttons
        event->ignore();
        return;
    }
    WordRoutines& word = WordAutomation();
    try {
        word.QuitWord();
    } catch (const office::Error&) {
    }
    try {
        word.CloseWordDocument();
    } catch (const office::Error&) {
    }
    if (content* library = library_.data(); library && !library->isClosing()) {
        forms::showWindow(library, nullptr);
        library->init_form();
        library->disableCommands();
    }
    palettes::unloadPalettes();
    placeWordBeside({});
    EditorToolWindow::closeEvent(event);
}
