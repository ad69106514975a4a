/*
 * Builds the field keyword palette, a list of the names in the book's field table, shown at the
 * screen's right edge 10 pixels down. At most one exists at a time, tracked by a QPointer that
 * empties when the palette, deleted on close, goes away. A double-click turns the current name
 * into a keyword token and hands it to palettes::InsertKeyword.
 */
#include "lm_contentedit/contentaddress.h"

#include "lm_contentedit/Palettes.h"
#include "lm_contentedit/content.h"
#include "substitution/KeywordScan.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/forms/Twips.h"

#include <QMouseEvent>
#include <QListWidget>
#include <QPointer>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

QPointer<contentaddress>& openPalette() {
    static QPointer<contentaddress> palette;
    return palette;
}

}  // namespace

contentaddress* contentaddress::open(content& library, QWindow* editor) {
    // A palette already open is returned as it is, neither moved nor raised.
    if (contentaddress* p = openPalette()) return p;
    auto* p = new contentaddress(library);
    openPalette() = p;
    p->showAtRightEdge(editor, 10);
    return p;
}

contentaddress* contentaddress::current() { return openPalette(); }

contentaddress::contentaddress(content& library)
    : PaletteWindow(u"contentaddress"_s, u"ﾃﾞｰﾀﾍﾞｰｽ項目"_s, 2205, 3015) {
    fieldList = named(new QListWidget(this), u"fieldList"_s);
    // The list fills the window's width less 30 twips of gap at the right; the window may be wider
    // than 2205 twips where its title widened it.
    fieldList->setGeometry(0, 0, width() - forms::twipsToPixels(2205 - 2175), forms::twipsToPixels(3015));
    QFont listFont(u"VL Gothic"_s);
    listFont.setPointSizeF(9.75);
    fieldList->setFont(listFont);
    fieldList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-clicks are caught on the viewport, which receives the list's mouse events.
    fieldList->viewport()->installEventFilter(this);
    try {
        // In the order the book keeps them, as the list has always shown them.
        for (db::Recordset rs = library.conn.query(u"select field_name from field"_s); !rs.eof(); rs.moveNext())
            fieldList->addItem(rs.text(u"FIELD_NAME"_s));
    } catch (const std::exception& e) {
        forms::reportFailure(this, e);
    }
    // The first name starts current, so a double-click on empty space below the names still
    // inserts one.
    if (fieldList->count() > 0) fieldList->setCurrentRow(0);
}

// A double-click anywhere in the list inserts the current name: the one clicked, or the one current before.
bool contentaddress::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fieldList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (QListWidgetItem* at = fieldList->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            fieldList->setCurrentItem(at);
        insertCurrent();
        return true;
    }
    return PaletteWindow::eventFilter(watched, event);
}

void contentaddress::insertCurrent() {
    if (const QListWidgetItem* item = fieldList->currentItem()) palettes::InsertKeyword(keywordToken(item->text()));
}
