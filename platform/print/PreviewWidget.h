#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolBar;

namespace print {

class PageSource;
class PreviewSheet;

// A print preview: the current page of a source on a white sheet over grey, scrollable, with paging, zoom
// and a print command. It knows no printer: the print command only emits printRequested().
// Keys: PageUp / PageDown (Ctrl+Home / Ctrl+End for the first and last page), + / - and Ctrl+wheel zoom.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    enum class ZoomMode { FitPage, FitWidth, Percent };

    explicit PreviewWidget(QWidget* parent = nullptr);
    ~PreviewWidget() override;

    // Not owned; nullptr shows nothing. Shows the first page.
    void setSource(const PageSource* source);
    // After the source changed: the current page stays where it was unless there are fewer pages now,
    // and the zoom stays.
    void refresh();

    int currentPage() const { return page_; }  // from 0
    int pageCount() const;
    void setCurrentPage(int index);  // kept within the pages

    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode);
    // The percentage drawn (also when fitting). Setting one takes the nearest of 50, 75, 100, 150, 200
    // and leaves the fit modes.
    int zoomPercent() const;
    void setZoomPercent(int percent);
    void zoomIn();
    void zoomOut();

Q_SIGNALS:
    void printRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addCommand(const QString& name, const QString& text, const QList<QKeySequence>& keys);
    void layOut();
    void showState();
    double scaleForZoom() const;  // pixels a twip
    void chooseZoomItem();

    const PageSource* source_ = nullptr;
    int page_ = 0;
    ZoomMode zoomMode_ = ZoomMode::FitPage;
    int percent_ = 100;
    double scale_ = 0;
    QToolBar* toolBar_;
    QAction* print_;
    QAction* first_;
    QAction* previous_;
    QAction* next_;
    QAction* last_;
    QLabel* pageNumber_;
    QComboBox* zoom_;
    QScrollArea* scroll_;
    PreviewSheet* sheet_;
};

}  // namespace print
