/*
 * A print-job form built on SendSetupForm through build, with no sender account, print contents
 * only, a title, a printer list without fax drivers, and a folder row. It opens its own connection
 * to the main window's book, and contentConnection gives it to the base form for the content list.
 * readyToRun makes the chosen printer the default and lets the connection go. runJob then passes
 * the chosen content, the main window's current condition set, the title and the mode index to
 * Print().exec.
 */
#include "lumaro/frmSendDoc.h"

#include "addressbook/basSqlContent.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/print/Printers.h"
#include "platform/tree/TreeView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

frmSendDoc::frmSendDoc(QWidget* owner) : SendSetupForm(owner) {
    // The connection belongs to this form and is opened on the main window's book.
    DialogConn = std::make_unique<db::Connection>();
    DialogConn->open(program::MainWindow->db.ConnectionString);
    // A print job has no sender account; the folder row is shown only (the job does not read it).
    build({.name = u"frmSendDoc"_s, .caption = u"プリント"_s, .account = false,
           .takes = basSqlContent::IsPrintContent,
           .title = {&titleEdit, u"titleEdit"_s, u"ﾀｲﾄﾙ"_s}, .modeCaption = u"作成対象ﾃﾞｰﾀ"_s,
           .destination = {&printerCombo, u"printerCombo"_s, u"使用するﾌﾟﾘﾝﾀ"_s},
           .destinations =
               [](QComboBox* combo) {
                   // Fax drivers are no printers for documents.
                   for (const QString& name : print::printerNames())
                       if (!name.toUpper().contains(u"FAX"_s)) combo->addItem(name);
               },
           .extraCaption = u"作成場所"_s,
           .extraRow =
               [this] {
                   // folderEdit and folderButton exist only once build has run this lambda. The
                   // connect below depends on that.
                   folderEdit = forms::named(new QLineEdit(this), u"folderEdit"_s);
                   folderButton = forms::named(new QPushButton(u"..."_s, this), u"folderButton"_s);
                   auto* row = new QHBoxLayout;
                   row->addWidget(folderEdit);
                   row->addWidget(folderButton);
                   return row;
               },
           .size = {520, 520}});
    // A failure while choosing the folder is reported and does not leave the handler.
    connect(folderButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onFolder(); }); });
    // No node is selected, so the user must choose a content.
    contentTree->selectNode(nullptr);  // no content chosen at first
}

frmSendDoc::~frmSendDoc() = default;

db::Connection* frmSendDoc::contentConnection() const { return DialogConn.get(); }

void frmSendDoc::onFolder() {
    const QString folder = forms::getExistingDirectory(this, u"フォルダを選択してください。"_s, folderEdit->text());
    // A cancelled choice returns an empty path and leaves the box as it was. Otherwise at most 260
    // characters are kept.
    if (!folder.isEmpty()) folderEdit->setText(folder.left(260));
}

bool frmSendDoc::readyToRun() {
    // A printer gone since the list was made is said here; the job would otherwise print elsewhere.
    QString refused;
    // When the printer cannot be made the default, the reason is shown and the form stays open.
    if (!print::setDefaultPrinter(printerCombo->currentText(), &refused)) {
        forms::msgBox(this, refused);
        return false;
    }
    // The connection is released only after the printer is set. From here on contentConnection
    // returns null.
    DialogConn.reset();
    return true;
}

void frmSendDoc::runJob() {
    Print().exec(contentNo(), 0, program::MainWindow->SelectedCond, titleEdit->text(), useContent(),
                 selectModeCombo->currentIndex());
}
