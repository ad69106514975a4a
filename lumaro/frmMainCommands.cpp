// The settings, password, about and help commands of the main window.
#include "lumaro/frmMain.h"

#include "lumaro/frmAbout2.h"
#include "lumaro/frmSetPassword.h"
#include "lumaro/frmSetenv.h"
#include "platform/fax/FaxLineSettings.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Settings.h"
#include "platform/forms/Shell.h"

#include <QUrl>

using namespace Qt::StringLiterals;

void frmMain::mnuEnvPassword_Click() {
    frmSetPassword window;
    forms::execModal(&window);
}

void frmMain::mnuEnvSetenv_Click() {
    frmSetenv window;
    forms::execModal(&window);
}

// The fax line needs no book: it is the program's own.
void frmMain::mnuEnvFax_Click() {
    fax::FaxLineSettings window(this);
    forms::execModal(&window);
}

void frmMain::mnuHelpAbout_Click() {
    frmAbout2 window(this);
    forms::execModal(&window);
}

void frmMain::mnuHelpApp_Click() {
    // The server can be changed in the settings, should the help move.
    const QString server = forms::getSetting(u"Lumaro"_s, u"Settings"_s, u"HelpServer"_s, u"https://www.lumaro.jp"_s);
    const QUrl help(server + u"/lumaro/help/basic/index.html"_s);
    // Without a browser the user at least learns where the help is.
    if (!forms::openUrl(help))
        forms::msgBox(this, u"ブラウザを起動できませんでした"_s + u"\n"_s + help.toString(), forms::Buttons::Ok,
                      forms::Icon::Exclamation);
}
