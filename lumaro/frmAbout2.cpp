#include "lumaro/frmAbout2.h"

#include "platform/forms/Named.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

frmAbout2::frmAbout2(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmAbout2"_s);
    setWindowTitle(u"バージョン情報"_s);
    auto* layout = new QVBoxLayout(this);
    auto* name = forms::named(new QLabel(u"Lumaro"_s, this), u"lblName"_s);
    QFont big = font();
    big.setPointSizeF(26.25);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    const QString lines[] = {u"Version 1.01"_s, u"2004-09-08 Build"_s,
                             u"Copyright (C) 2004-2026 Lumaro Project. All rights reserved."_s};
    for (const QString& line : lines) layout->addWidget(new QLabel(line, this));
    okButton = forms::named(new QPushButton(u"OK(&O)"_s, this), u"okButton"_s);
    // As the default button, OK also answers Enter.
    okButton->setDefault(true);
    layout->addWidget(okButton, 0, Qt::AlignRight);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}
