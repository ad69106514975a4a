#include "platform/forms/ButtonRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace forms {

OkCancelRow makeOkCancelRow(QDialog* dialog) {
    OkCancelRow r{new QPushButton(u"OK(&O)"_s, dialog), new QPushButton(u"ｷｬﾝｾﾙ(&C)"_s, dialog), new QHBoxLayout};
    r.ok->setObjectName(u"okButton"_s);
    r.ok->setDefault(true);
    r.cancel->setObjectName(u"cancelButton"_s);
    r.row->addStretch();
    r.row->addWidget(r.ok);
    r.row->addWidget(r.cancel);
    QObject::connect(r.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return r;
}

}  // namespace forms
