/*
 * Puts two texts into the string table and lays captions from it onto a window: the numeric "Tag"
 * property of the window and of each label is looked up in the string table, and every child
 * control takes the window's font.
 */
#include "lumaro/Captions.h"

#include "platform/forms/StringTable.h"

#include <QLabel>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace captions {

void installStringTable() {
    forms::setStringTable({{1043, u" ﾂﾘｰ ﾋﾞｭｰ:"_s}, {1044, u" ﾘｽﾄ ﾋﾞｭｰ:"_s}});
}

namespace {

// A Tag that is not a whole number, or is zero or below, gives false without any lookup. For
// example, "1043" loads that text and "abc" does not.
bool textOfTag(const QObject* o, QString* text) {
    bool ok = false;
    const int id = o->property("Tag").toString().toInt(&ok);
    return ok && id > 0 && forms::loadResString(id, text);
}

}  // namespace

void ApplyResourceCaptions(QWidget* form) {
    QString text;
    if (textOfTag(form, &text)) form->setWindowTitle(text);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        w->setFont(form->font());
        if (auto* label = qobject_cast<QLabel*>(w); label && textOfTag(label, &text)) label->setText(text);
    }
}

}  // namespace captions
