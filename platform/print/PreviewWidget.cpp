/*
 * Builds a toolbar of print, paging and zoom commands above a scroll area that holds one
 * PreviewSheet. Every change of source, page or zoom ends in layOut, which works out the scale in
 * pixels a twip, hands page and scale to the sheet, and updates the page label and which commands
 * are enabled. The zoom combo box follows zoomMode_ and percent_ through chooseZoomItem. An event
 * filter lays out again when the scroll area is resized in a fit mode, and turns Ctrl+wheel into
 * zoom steps.
 */
#include "platform/print/PreviewWidget.h"

#include "platform/forms/Named.h"
#include "platform/forms/ToolBarKeys.h"
#include "platform/forms/Twips.h"
#include "platform/print/PageSource.h"
#include "platform/print/PreviewSheet.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace print {

namespace {

// Kept ascending: zoomIn takes the first larger entry, zoomOut the last smaller one, and the combo
// items after the fit modes follow this order.
constexpr int kPercents[] = {50, 75, 100, 150, 200};
// The zoom list: the two fit modes, then the percentages.
constexpr int kFitPageItem = 0;
constexpr int kFitWidthItem = 1;
constexpr int kFirstPercentItem = 2;
constexpr double kSmallestScale = 0.005;  // pixels a twip: a tiny window still shows a sheet

}  // namespace

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent) {
    toolBar_ = forms::named(new QToolBar(this), u"toolBar"_s);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    print_ = addCommand(u"print"_s, u"印刷"_s, {QKeySequence(Qt::CTRL | Qt::Key_P)});
    toolBar_->addSeparator();
    first_ = addCommand(u"firstPage"_s, u"先頭ページ"_s, {QKeySequence(Qt::CTRL | Qt::Key_Home)});
    previous_ = addCommand(u"previousPage"_s, u"前のページ"_s, {QKeySequence(Qt::Key_PageUp)});
    pageNumber_ = forms::named(new QLabel(toolBar_), u"pageNumber"_s);
    pageNumber_->setContentsMargins(6, 0, 6, 0);
    toolBar_->addWidget(pageNumber_);
    next_ = addCommand(u"nextPage"_s, u"次のページ"_s, {QKeySequence(Qt::Key_PageDown)});
    last_ = addCommand(u"lastPage"_s, u"最後のページ"_s, {QKeySequence(Qt::CTRL | Qt::Key_End)});
    toolBar_->addSeparator();
    zoom_ = forms::named(new QComboBox(toolBar_), u"zoom"_s);
    zoom_->addItem(u"ページ全体"_s);
    zoom_->addItem(u"ページ幅"_s);
    for (int p : kPercents) zoom_->addItem(QString::number(p) + u'%');
    toolBar_->addWidget(zoom_);

    // Zoom keys are not on the toolbar: actions of the widget, live while the focus is inside it.
    for (auto [name, keys] : {std::pair{u"zoomIn"_s, QList<QKeySequence>{QKeySequence(Qt::Key_Plus),
                                                                           QKeySequence(Qt::CTRL | Qt::Key_Plus)}},
                              std::pair{u"zoomOut"_s, QList<QKeySequence>{QKeySequence(Qt::Key_Minus),
                                                                            QKeySequence(Qt::CTRL | Qt::Key_Minus)}}}) {
        auto* a = forms::named(new QAction(this), name);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        if (name == u"zoomIn"_s)
            connect(a, &QAction::triggered, this, &PreviewWidget::zoomIn);
        else
            connect(a, &QAction::triggered, this, &PreviewWidget::zoomOut);
    }

    scroll_ = forms::named(new QScrollArea(this), u"pages"_s);
    scroll_->setAlignment(Qt::AlignCenter);
    // The viewport is grey too, so the space around a sheet smaller than the window matches the
    // sheet's own margin.
    QPalette grey = scroll_->viewport()->palette();
    grey.setColor(QPalette::Window, previewBackground());
    scroll_->viewport()->setPalette(grey);
    scroll_->viewport()->setAutoFillBackground(true);
    sheet_ = forms::named(new PreviewSheet(scroll_), u"sheet"_s);
    scroll_->setWidget(sheet_);
    // The scroll area's resizes and the viewport's wheel events reach eventFilter.
    scroll_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(scroll_);

    connect(print_, &QAction::triggered, this, &PreviewWidget::printRequested);
    connect(first_, &QAction::triggered, this, [this] { setCurrentPage(0); });
    connect(previous_, &QAction::triggered, this, [this] { setCurrentPage(page_ - 1); });
    connect(next_, &QAction::triggered, this, [this] { setCurrentPage(page_ + 1); });
    connect(last_, &QAction::triggered, this, [this] { setCurrentPage(pageCount() - 1); });
    // activated fires only on a user's choice, so chooseZoomItem setting the index does not come
    // back here.
    connect(zoom_, &QComboBox::activated, this, [this](int item) {
        if (item == kFitPageItem)
            setZoomMode(ZoomMode::FitPage);
        else if (item == kFitWidthItem)
            setZoomMode(ZoomMode::FitWidth);
        else
            setZoomPercent(kPercents[item - kFirstPercentItem]);
    });
    forms::reachByKeyboard(toolBar_);
    chooseZoomItem();
    refresh();
}

PreviewWidget::~PreviewWidget() = default;

QAction* PreviewWidget::addCommand(const QString& name, const QString& text, const QList<QKeySequence>& keys) {
    QAction* a = forms::named(toolBar_->addAction(text), name);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);  // the keys work wherever the focus is inside the preview
    return a;
}

void PreviewWidget::setSource(const PageSource* source) {
    source_ = source;
    page_ = 0;
    refresh();
}

void PreviewWidget::refresh() {
    // With no pages the range is 0..0, so page_ never goes negative.
    page_ = std::clamp(page_, 0, std::max(0, pageCount() - 1));
    layOut();
}

int PreviewWidget::pageCount() const { return source_ ? std::max(0, source_->pageCount()) : 0; }

void PreviewWidget::setCurrentPage(int index) {
    const int page = std::clamp(index, 0, std::max(0, pageCount() - 1));
    // An unchanged page, such as Next on the last page, keeps the scroll position.
    if (page == page_) return;
    page_ = page;
    layOut();
    scroll_->verticalScrollBar()->setValue(0);  // a new page is shown from its top
}

void PreviewWidget::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    chooseZoomItem();
    layOut();
}

int PreviewWidget::zoomPercent() const {
    // Converts the scale back to a share of real size, where 100% is logicalDpi pixels per 1440
    // twips: at 96 dpi a scale of 0.1 gives 0.1 × 1440 / 96 × 100 = 150.
    return int(std::lround(scale_ * forms::kTwipsPerInch / forms::logicalDpi() * 100));
}

void PreviewWidget::setZoomPercent(int percent) {
    // Snaps to the nearest listed percentage; min_element keeps the first of equal distances, so
    // 125 becomes 100, not 150.
    percent_ = *std::min_element(std::begin(kPercents), std::end(kPercents),
                                 [percent](int a, int b) { return std::abs(a - percent) < std::abs(b - percent); });
    setZoomMode(ZoomMode::Percent);
}

void PreviewWidget::zoomIn() {
    // The percentage comes from the drawn scale, so from a fit at 83% zoomIn goes to 100; at 200
    // or more nothing changes.
    const int now = zoomPercent();
    for (int p : kPercents)
        if (p > now) return setZoomPercent(p);
}

void PreviewWidget::zoomOut() {
    // From a fit at 83% this goes to 75; at 50 or less nothing changes.
    const int now = zoomPercent();
    for (auto it = std::rbegin(kPercents); it != std::rend(kPercents); ++it)
        if (*it < now) return setZoomPercent(*it);
}

void PreviewWidget::chooseZoomItem() {
    int item = kFitPageItem;
    if (zoomMode_ == ZoomMode::FitWidth) item = kFitWidthItem;
    if (zoomMode_ == ZoomMode::Percent)
        item = kFirstPercentItem + int(std::find(std::begin(kPercents), std::end(kPercents), percent_) - std::begin(kPercents));
    zoom_->setCurrentIndex(item);
}

double PreviewWidget::scaleForZoom() const {
    // With no source there is no page to fit, so the fit modes use the stored percentage.
    if (zoomMode_ == ZoomMode::Percent || !source_) return percent_ / 100.0 * forms::logicalDpi() / forms::kTwipsPerInch;
    const QSizeF page = pageSizeTwips(source_->pageSetup());
    // maximumViewportSize leaves out the scroll bars, so the fit does not depend on whether one is
    // showing.
    QSize room = scroll_->maximumViewportSize() - QSize(2 * PreviewSheet::kMargin, 2 * PreviewSheet::kMargin);
    double scale = 0;
    if (zoomMode_ == ZoomMode::FitPage) {
        scale = std::min(room.width() / page.width(), room.height() / page.height());
    } else {
        // A page as wide as the window is taller than it: leave room for the vertical scroll bar.
        room.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
        scale = room.width() / page.width();
    }
    return std::max(scale, kSmallestScale);
}

void PreviewWidget::layOut() {
    scale_ = scaleForZoom();
    // With no pages the sheet gets no source and shrinks to nothing.
    sheet_->showPage(pageCount() > 0 ? source_ : nullptr, page_, scale_);
    showState();
}

void PreviewWidget::showState() {
    const int count = pageCount();
    // The label reads "0 / 0" with no pages; otherwise it shows the page counted from 1, e.g. "3 /
    // 12".
    pageNumber_->setText(QString::number(count ? page_ + 1 : 0) + u" / "_s + QString::number(count));
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < count);
    last_->setEnabled(page_ + 1 < count);
    print_->setEnabled(count > 0);
}

bool PreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    // Only the fit modes depend on the window size; a fixed percentage keeps its scale on resize.
    if (watched == scroll_ && event->type() == QEvent::Resize && zoomMode_ != ZoomMode::Percent) {
        layOut();
    } else if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0) zoomIn();
            if (delta < 0) zoomOut();
            // Consumed, so Ctrl+wheel zooms without also scrolling; a plain wheel goes on and
            // scrolls.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace print
