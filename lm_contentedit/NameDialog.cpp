#include "NameDialog.h"

#include "ConditionChecks.h"
#include "ContentStore.h"
#include "MessageBox.h"
#include "ReportFailure.h"
#include "Twips.h"
#include "content.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

NameDialog::NameDialog(content& library, const QString& objectName, const QString& caption, const QString& label,
                       int heightTwips)
    : QDialog(&library), library_(library) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    nameLabel = new QLabel(label, this);
    nameLabel->setObjectName(u"nameLabel"_s);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(u"nameEdit"_s);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 1);
    okButton = new QPushButton(u"OK"_s, this);
    okButton->setObjectName(u"okButton"_s);
    okButton->setDefault(true);
    cancelButton = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 1, 0, 1, 2);
    resize(forms::twipsToPixels(5550), forms::twipsToPixels(heightTwips));
    connect(okButton, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    if (library_.basAU == u"4"_s) {
        try {
            if (const auto row = contentstore::node(library_.conn, library_.basNodeKey.toInt())) storedName_ = row->name;
        } catch (const std::exception& e) {
            forms::reportFailure(this, e);
        }
        nameEdit->setText(storedName_);
    }
}

QString NameDialog::checkedName(const QString& missing, const QString& tooLong) {
    const QString name = nameEdit->text();
    if (name.isEmpty()) {
        forms::msgBox(this, missing);
        return {};
    }
    if (conditionchecks::characterCount(name) > contentstore::kMaxName) {
        forms::msgBox(this, tooLong);
        nameEdit->setFocus();
        return {};
    }
    return name;
}
