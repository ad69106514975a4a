// Runs one mail job to its end, unattended: lm_mailrun_child <book> <base connection> <job number>.
#include "lm_dispatch/lm_dispatch.h"
#include "platform/forms/MessageBox.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4) return 2;
    forms::ScriptedMessages boxes;  // nobody to click them: each is answered OK
    Connect k;
    k.SetConnectionString(args[1]);
    k.SetBaseConnectionString(args[2]);
    if (!k.OpenDb()) return 3;
    const bool ran = Mail().retry(args[3].toInt());
    k.CloseDb();
    return ran ? 0 : 1;
}
