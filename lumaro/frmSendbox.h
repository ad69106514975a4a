#pragma once

#include <QDialog>

#include <memory>

class MailPreview;
class QPushButton;
namespace grid {
class FlexGrid;
}

// Every send job of the open book, with its kind, subject, content, date and counts; jobs with failed
// or unsent addresses in red. Sends a job's failed rows again (the list read again after), deletes jobs
// (their log rows stay), previews a job's merged messages and opens its log.
class frmSendbox : public QDialog {
    Q_OBJECT
public:
    explicit frmSendbox(QWidget* parent = nullptr);
    ~frmSendbox() override;

    // The statement of every address with a log row in the job, as the preview takes it.
    static QString PreviewSql(int sendboxNo);

    grid::FlexGrid* jobGrid;
    QPushButton* previewButton;
    QPushButton* retryButton;
    QPushButton* deleteButton;
    QPushButton* logButton;
    QPushButton* closeButton;

private:
    void LoadSendbox();
    void updateButtons();
    // The first selected row, -1 for none.
    int firstSelected() const;
    void onPreview();
    void onRetry();
    // Sends the failed rows of the first selected job again, by its kind; inside the engine's connections.
    void retrySelectedJob();
    void onDelete();
    void onLog();

    // Made at the first preview that needs them, kept while the window lives.
    std::unique_ptr<MailPreview> MailPreview_;
    std::unique_ptr<MailPreview> DocPreview_;
};
