/*
 * Builds the name row, the comment row and the OK and ｷｬﾝｾﾙ buttons shared by the folder and
 * condition set windows. Every widget is parented to the window and given an object name. Only the
 * two rows are placed in the layout; the caller keeps the returned pointers, places the buttons
 * itself and connects OK.
 */
#include "lm_condedit/NameCommentFields.h"

#include "platform/forms/Named.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using forms::named;

NameCommentFields makeNameCommentFields(QDialog* window, QGridLayout* layout, const QString& nameCaption) {
    NameCommentFields f{named(new QLabel(nameCaption, window), u"nameLabel"_s),
                        named(new QLineEdit(window), u"nameEdit"_s),
                        named(new QLabel(u"コメント"_s, window), u"commentLabel"_s),
                        named(new QPlainTextEdit(window), u"commentEdit"_s),
                        named(new QPushButton(u"OK"_s, window), u"okButton"_s),
                        named(new QPushButton(u"ｷｬﾝｾﾙ"_s, window), u"cancelButton"_s)};
    f.commentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(f.nameLabel, 0, 0);
    layout->addWidget(f.nameEdit, 0, 1);
    // AlignTop keeps the caption level with the first line of the taller comment box instead of
    // its middle.
    layout->addWidget(f.commentLabel, 1, 0, Qt::AlignTop);
    layout->addWidget(f.commentEdit, 1, 1);
    QObject::connect(f.cancelButton, &QPushButton::clicked, window, &QDialog::reject);
    return f;
}
