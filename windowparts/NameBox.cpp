#include "windowparts/NameBox.h"

#include "platform/forms/Twips.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace treewindow {

NameBox buildNameBox(QDialog* dialog, const QString& label, int widthTwips, int heightTwips) {
    NameBox box{};
    auto* grid = new QGridLayout(dialog);
    box.nameLabel = new QLabel(label, dialog);
    box.nameLabel->setObjectName(u"nameLabel"_s);
    box.nameEdit = new QLineEdit(dialog);
    box.nameEdit->setObjectName(u"nameEdit"_s);
    grid->addWidget(box.nameLabel, 0, 0);
    grid->addWidget(box.nameEdit, 0, 1);
    box.okButton = new QPushButton(u"OK"_s, dialog);
    box.okButton->setObjectName(u"okButton"_s);
    box.okButton->setDefault(true);
    box.cancelButton = new QPushButton(u"ｷｬﾝｾﾙ"_s, dialog);
    box.cancelButton->setObjectName(u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(box.okButton);
    buttons->addWidget(box.cancelButton);
    grid->addLayout(buttons, 1, 0, 1, 2);
    dialog->resize(forms::twipsToPixels(widthTwips), forms::twipsToPixels(heightTwips));
    QObject::connect(box.cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return box;
}

}  // namespace treewindow
