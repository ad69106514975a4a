/*
 * Builds the name dialogs' label, line edit and button row on a grid layout, with the size given
 * in twips. It also caps a line edit's length at its column's text size from the catalogue. A
 * catalogue failure yields 0, which limitToColumn treats as no limit.
 */
#include "windowparts/NameBox.h"

#include "platform/db/Catalog.h"
#include "platform/db/Connection.h"
#include "platform/forms/Named.h"
#include "platform/forms/TextLimit.h"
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
    box.nameLabel = forms::named(new QLabel(label, dialog), u"nameLabel"_s);
    box.nameEdit = forms::named(new QLineEdit(dialog), u"nameEdit"_s);
    grid->addWidget(box.nameLabel, 0, 0);
    grid->addWidget(box.nameEdit, 0, 1);
    box.okButton = forms::named(new QPushButton(u"OK"_s, dialog), u"okButton"_s);
    // As the dialog's default button, OK is pressed by Enter in the name box.
    box.okButton->setDefault(true);
    box.cancelButton = forms::named(new QPushButton(u"ｷｬﾝｾﾙ"_s, dialog), u"cancelButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(box.okButton);
    buttons->addWidget(box.cancelButton);
    // The button row spans both columns of grid row 1, under the label and the box.
    grid->addLayout(buttons, 1, 0, 1, 2);
    dialog->resize(forms::twipsToPixels(widthTwips), forms::twipsToPixels(heightTwips));
    QObject::connect(box.cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return box;
}

int columnSize(db::Connection& c, const QString& table, const QString& column) {
    try {
        return db::catalog::textSize(c, table, column);
    } catch (const std::exception&) {
        // The error is not shown here; 0 leaves the box without a limit.
        return 0;
    }
}

void limitToColumn(QLineEdit* box, db::Connection& c, const QString& table, const QString& column) {
    if (const int size = columnSize(c, table, column); size > 0) forms::limitLength(box, size);
}

}  // namespace treewindow
