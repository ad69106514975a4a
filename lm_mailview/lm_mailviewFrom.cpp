#include "lm_mailview/lm_mailviewFrom.h"

#include "lm_mailview/LocalBrowser.h"
#include "windowparts/PreviewTitles.h"
#include "lm_mailview/Splitter_Preview.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Error.h"
#include "platform/files/WholeFile.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "platform/text/HtmlText.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

int px(double twips) { return forms::twipsToPixels(twips); }

// The merge shows its lines as the mail joins them; the text box wants plain line feeds.
QString shownText(QString text) { return text.replace(u"\r\n"_s, u"\n"_s); }

}  // namespace

lm_mailviewFrom::lm_mailviewFrom(QWidget* parent) : QDialog(parent) {
    setObjectName(u"lm_mailviewFrom"_s);
    setWindowTitle(u"メールプレビュー"_s);
    addressGrid = named(new grid::FlexGrid(this), u"addressGrid"_s);
    splitterBar = named(new QLabel(this), u"splitterBar"_s);
    previewTabs = named(new QTabWidget(this), u"previewTabs"_s);
    auto* textPage = new QWidget;
    auto* htmlPage = new QWidget;
    textView = named(new QTextEdit(textPage), u"textView"_s);
    textView->setReadOnly(true);
    textView->setAcceptRichText(false);
    htmlView = named(new LocalBrowser(htmlPage), u"htmlView"_s);
    previewTabs->addTab(textPage, u"テキスト"_s);
    previewTabs->addTab(htmlPage, u"HTML"_s);
    previewTabs->setCurrentIndex(0);
    closeButton = named(new QPushButton(u"閉じる"_s, this), u"closeButton"_s);
    closeButton->resize(px(1335), px(375));
    splitterBar->installEventFilter(this);
    resize(px(8955), px(8070));

    addressGrid->selChange = [this] { onAddressSelected(addressGrid->row()); };
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

lm_mailviewFrom::~lm_mailviewFrom() {
    // The grid must not ask the rows for anything once they are gone.
    addressGrid->selChange = nullptr;
    addressGrid->setDataSource(nullptr);
}

QString lm_mailviewFrom::workFilePath() { return forms::programFolder() + u"/temp.rhm"_s; }

void lm_mailviewFrom::Load() {
    conn_.open(basConnStr);
    rows_.read(conn_, basSQL);
    addressGrid->selChange = nullptr;  // the first address is merged below, once
    addressGrid->setDataSource(&rows_);
    if (addressGrid->cols() > 0) addressGrid->setColHidden(0, false);
    SetTitle();
    GetContect();
    if (addressGrid->rows() > 0) addressGrid->selectRow(0);
    onAddressSelected(0);
    addressGrid->selChange = [this] { onAddressSelected(addressGrid->row()); };
    splitter_.splitter_init(this, addressGrid, splitterBar, previewTabs);
    splitter_preview::splitter_arrange(splitter_);
    sizeTabContents();
}

void lm_mailviewFrom::SetTitle() { titlePreviewColumns(conn_, *addressGrid, this); }

void lm_mailviewFrom::GetContect() {
    textSource_.clear();
    htmlSource_.clear();
    bool number = false;
    const int contentNo = basContentNO.trimmed().toInt(&number);
    if (!number) return;
    try {
        db::Recordset rs =
            conn_.query(u"select text_content,html_content from CONTENT where content_no=?"_s, {contentNo});
        if (rs.eof()) return;
        textSource_ = rs.value(0).toString() + basSig;
        htmlSource_ = rs.value(1).toString();
    } catch (const db::Error&) {
        textSource_.clear();
        htmlSource_.clear();
    }
}

void lm_mailviewFrom::onAddressSelected(int row) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    addressGrid->setEnabled(false);
    bool number = false;
    const int address = row >= 0 && row < addressGrid->rows() ? addressGrid->textMatrix(row, 0).toInt(&number) : 0;
    // A row without an address merges nothing: the tabs keep what they show.
    if (number) {
        if (!textSource_.isEmpty()) {
            Email_preview merge;
            textView->setPlainText(shownText(merge.lm_merge_Text(basConnStr, address, textSource_)));
        }
        if (!htmlSource_.isEmpty()) ShowHtmlPreview(address);
    }
    addressGrid->setEnabled(true);
    addressGrid->setFocus();
    QApplication::restoreOverrideCursor();
}

void lm_mailviewFrom::ShowHtmlPreview(int address) {
    const QString path = workFilePath();
    QFile::remove(path);
    Email_preview merge;
    const QString html = merge.lm_merge_Html(basConnStr, address, htmlSource_);
    // Written as the page says it is written: the browser reads it by its declaration.
    if (!files::replaceWhole(path, text::htmlInDeclaredCharset(html), files::Replaced::Private)) {
        // Nothing to show but an empty page; the next selection tries again.
        htmlView->clear();
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // The browser keeps a page it has shown: the same address must be read again.
    if (htmlView->source() == url)
        htmlView->reload();
    else
        htmlView->setSource(url, QTextDocument::HtmlResource);
}

void lm_mailviewFrom::sizeTabContents() {
    const double w = forms::pixelsToTwips(previewTabs->width()) - 250;
    const double h = forms::pixelsToTwips(previewTabs->height()) - 500;
    for (QWidget* view : {static_cast<QWidget*>(textView), static_cast<QWidget*>(htmlView)}) {
        // Placed at 120, 360 of the tab control, which its pages begin below.
        const QWidget* page = view->parentWidget();
        view->move(page->mapFrom(previewTabs, QPoint(px(120), px(360))));
        // A negative size cannot be given: that step is left out until the next layout.
        if (w >= 0) view->resize(px(w), view->height());
        if (h >= 0) view->resize(view->width(), px(h));
    }
}

void lm_mailviewFrom::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    splitter_preview::splitter_arrange(splitter_);
    sizeTabContents();
    const double w = forms::pixelsToTwips(width());
    const double h = forms::pixelsToTwips(height());
    closeButton->move(px(w - 1500), px(h - 500));
}

bool lm_mailviewFrom::eventFilter(QObject* watched, QEvent* event) {
    if (watched != splitterBar) return QDialog::eventFilter(watched, event);
    // Only mouse events are QMouseEvents; the bar also gets paint, show and the like.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            splitter_.splitter_mouse_down(static_cast<QMouseEvent*>(event)->button());
            return true;
        case QEvent::MouseMove: {
            const double y = static_cast<QMouseEvent*>(event)->position().y();
            if (splitter_preview::splitter_drag(splitter_, forms::pixelsToTwips(qRound(y)))) sizeTabContents();
            return true;
        }
        case QEvent::MouseButtonRelease:
            splitter_.splitter_mouse_up();
            return true;
        default:
            return false;
    }
}
