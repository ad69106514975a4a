#pragma once

#include <QTextEdit>

// The page being edited, as rich text. Objects that stand for a keyword (an image or a multimedia file
// the merge puts in for each address) show as a labelled placeholder.
class PageView : public QTextEdit {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
