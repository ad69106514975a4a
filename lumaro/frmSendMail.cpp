/*
 * Builds the mail send set-up on the shared SendSetupForm, with its own toolbar of preview, send
 * and cancel actions in place of the form's buttons. InitUsingMailType fills the mail field combo
 * and MailFieldIds index for index, and runJob maps the chosen index back to an id through
 * sendsetup::chosenField. checkTargets reports an empty selection and closes the dialog. runJob
 * hands the content, the account, the main window's selection condition, the subject, the content
 * form, the select mode and the field to the mail engine.
 */
#include "lumaro/frmSendMail.h"

#include "addressbook/SelectionSql.h"
#include "addressbook/basSqlAddress.h"
#include "addressbook/basSqlContent.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/frmMain.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/ToolBarKeys.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

using namespace Qt::StringLiterals;

frmSendMail::frmSendMail(QWidget* owner) : SendSetupForm(owner) {
    // The toolbar is made before build, which receives it through .toolBar.
    toolBar = forms::named(new QToolBar(this), u"toolBar"_s);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each handler is a pointer to member, so one loop can create and connect all three actions.
    const struct {
        QString key, name, caption;
        QStyle::StandardPixmap picture;
        void (frmSendMail::*handler)();
    } buttons[] = {{u"preview"_s, u"previewButton"_s, u"ﾌﾟﾚﾋﾞｭｰ"_s, QStyle::SP_FileDialogContentsView, &frmSendMail::onPreview},
                   {u"send"_s, u"sendButton"_s, u"送信"_s, QStyle::SP_ArrowRight, &frmSendMail::onOk},
                   {u"cancel"_s, u"cancelButton"_s, u"ｷｬﾝｾﾙ"_s, QStyle::SP_DialogCancelButton, &frmSendMail::reject}};
    for (const auto& b : buttons) {
        QAction* a = forms::named(toolBar->addAction(style()->standardIcon(b.picture), b.caption), b.name);
        // button() finds actions by this key, so a caption can change without breaking lookups.
        a->setProperty("Key", b.key);
        // h is copied into the lambda because buttons is a local array that is gone once the
        // constructor returns; each trigger runs the handler inside forms::runReported.
        connect(a, &QAction::triggered, this, [this, h = b.handler] { forms::runReported(this, [&] { (this->*h)(); }); });
    }
    forms::reachByKeyboard(toolBar);

    // Any content can be sent; only one with a mail body shows its caption.
    build({.name = u"frmSendMail"_s, .caption = u"メール送信"_s, .toolBar = toolBar, .forms = false,
           .takes = basSqlContent::IsMailContent,
           .title = {&subjectEdit, u"subjectEdit"_s, u"ｻﾌﾞｼﾞｪｸﾄ"_s}, .modeCaption = u"送信ｵﾌﾟｼｮﾝ"_s,
           .destination = {&mailFieldCombo, u"mailFieldCombo"_s, u"ﾒｰﾙｱﾄﾞﾚｽ"_s},
           .destinations = [this](QComboBox* combo) { InitUsingMailType(*program::AddrConn, combo); },
           .size = {760, 440}});
}

void frmSendMail::InitUsingMailType(db::Connection& conn, QComboBox* combo) {
    sendsetup::addFieldChoices(conn, combo, {u"MAIL1"_s, u"MAIL2"_s, u"MAIL3"_s}, MailFieldIds);
}

// Returns nullptr when no action carries the key; toolBar is always set by the constructor.
QAction* frmSendMail::button(const QString& key) const {
    for (QAction* a : toolBar->actions())
        if (a->property("Key").toString() == key) return a;
    return nullptr;
}

// An empty selection ends the send before anything else is looked at, and closes the window.
bool frmSendMail::checkTargets() {
    // One row from the selection's statement is enough to go on.
    if (basSqlAddress::RecordExists(*program::AddrConn, targetSql())) return true;
    forms::msgBox(this, basCommon::kNoTarget);
    reject();
    return false;
}

void frmSendMail::runJob() {
    // The mode goes to the engine as the combo's index, not its text, so reordering the combo's
    // items changes what the engine receives.
    Mail().exec(contentNo(), accountNo(), program::MainWindow->SelectedCond, subjectEdit->text(), useContent(),
                selectModeCombo->currentIndex(), sendsetup::chosenField(mailFieldCombo, MailFieldIds));
}
