#pragma once

#include <QWidget>

namespace print {

class PageSource;

// One page of a source drawn at a scale on a white sheet with a shadow, over grey. Only the exposed part
// is painted, straight from the source: no page is kept as a bitmap.
class PreviewSheet : public QWidget {
public:
    static constexpr int kMargin = 16;  // grey around the sheet, pixels

    explicit PreviewSheet(QWidget* parent = nullptr);

    // scale: pixels a twip. Resizes the widget to the sheet and its margin.
    void showPage(const PageSource* source, int index, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PageSource* source_ = nullptr;
    int index_ = 0;
    QRect sheet_;
};

// The grey behind the sheet.
QColor previewBackground();

}  // namespace print
