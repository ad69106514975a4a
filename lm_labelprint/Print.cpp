#include "lm_labelprint/SetupForm.h"
#include "lm_labelprint/lm_labelprint.h"
#include "platform/forms/Dialogs.h"

void Print::Show_lm_labelprint(const QString& connStr, const QString& SQLWhere, QWidget* parent) {
    SetupForm setup(parent);
    setup.basTable.ConnectionString = connStr;
    setup.basTable.Open();
    setup.ListView();
    setup.basSQLWhere = SQLWhere;
    // Until the card window takes over, a book without a stored choice asks for one here.
    if (setup.IsOpen) forms::execModal(&setup);
}
