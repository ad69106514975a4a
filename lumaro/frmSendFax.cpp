#include "lumaro/frmSendFax.h"

#include "addressbook/basSqlContent.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lumaro/ProgramState.h"
#include "lumaro/SendSetup.h"
#include "lumaro/frmMain.h"
#include "platform/fax/FaxLineSettings.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

frmSendFax::frmSendFax(QWidget* owner) : SendSetupForm(owner) {
    build({.name = u"frmSendFax"_s, .caption = u"ＦＡＸ送信"_s, .takes = basSqlContent::IsFaxContent,
           .title = {&titleEdit, u"titleEdit"_s, u"ﾀｲﾄﾙ"_s}, .modeCaption = u"送信対象ﾃﾞｰﾀ"_s,
           .destination = {&faxFieldCombo, u"faxFieldCombo"_s, u"使用するFAXNOﾀｲﾌﾟ"_s},
           .destinations = [this](QComboBox* combo) { InitUsingFaxType(*program::AddrConn, combo); },
           .size = {760, 480}});
}

void frmSendFax::InitUsingFaxType(db::Connection& conn, QComboBox* combo) {
    sendsetup::addFieldChoices(conn, combo, {u"FAX1"_s, u"FAX2"_s, u"FAX3"_s}, FaxFieldIds);
}

// No test for targets here: an empty selection prepares nothing in the engine. A job prepared for a line
// that is not there would only wait in the send box.
bool frmSendFax::readyToRun() { return fax::offerLineSettings(this); }

void frmSendFax::runJob() {
    Fax().exec(contentNo(), accountNo(), program::MainWindow->SelectedCond, titleEdit->text(), useContent(),
               selectModeCombo->currentIndex(), sendsetup::chosenField(faxFieldCombo, FaxFieldIds));
}
