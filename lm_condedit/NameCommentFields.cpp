#include "NameCommentFields.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

template <class W>
W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

NameCommentFields makeNameCommentFields(QDialog* window, QGridLayout* layout, const QString& nameCaption) {
    NameCommentFields f{named(new QLabel(nameCaption, window), u"Label1"_s),
                        named(new QLineEdit(window), u"Text1"_s),
                        named(new QLabel(u"コメント"_s, window), u"Label3"_s),
                        named(new QPlainTextEdit(window), u"Text2"_s),
                        named(new QPushButton(u"OK"_s, window), u"Command2"_s),
                        named(new QPushButton(u"ｷｬﾝｾﾙ"_s, window), u"Command3"_s)};
    f.Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(f.Label1, 0, 0);
    layout->addWidget(f.Text1, 0, 1);
    layout->addWidget(f.Label3, 1, 0, Qt::AlignTop);
    layout->addWidget(f.Text2, 1, 1);
    QObject::connect(f.Command3, &QPushButton::clicked, window, &QDialog::reject);
    return f;
}
