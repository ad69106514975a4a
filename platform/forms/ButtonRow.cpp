/*
 * Builds a dialog's OK/Cancel row. Both buttons are parented to the dialog and named for lookup,
 * and a stretch pushes them right. Only Cancel is wired (to reject); the returned layout still has
 * to be placed by the caller.
 */
#include "platform/forms/ButtonRow.h"

#include "platform/forms/Named.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace forms {

OkCancelRow makeOkCancelRow(QDialog* dialog) {
    OkCancelRow r{named(new QPushButton(u"OK(&O)"_s, dialog), u"okButton"_s),
                  named(new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, dialog), u"cancelButton"_s), new QHBoxLayout};
    r.ok->setDefault(true);
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    QObject::connect(r.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return r;
}

}  // namespace forms
