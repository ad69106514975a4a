#pragma once

#include "lm_docview/lm_docview_export.h"
#include "windowparts/AddressRows.h"
#include "platform/db/Connection.h"

#include <QDialog>

#include <memory>

class QPushButton;
class ReplaceText;
namespace grid {
class FlexGrid;
}
namespace office {
class Application;
class Document;
}  // namespace office

// The merged Word document preview window: the addresses of the selection, and for the one selected the
// content's document copied to the work file "tmp_word.doc" of the program folder, merged for it and left
// open in the word processor, where the user reads it. Once shown, the window merges for its first row.
// However it closes, the merged document is closed and the merge's word processor quits.
class LM_DOCVIEW_EXPORT lm_docviewFrom : public QDialog {
    Q_OBJECT
public:
    explicit lm_docviewFrom(QWidget* parent = nullptr);
    ~lm_docviewFrom() override;

    QString basSQL;
    QString basContentNO;
    QString basConnStr;
    QString basSig;  // kept, never read
    std::shared_ptr<office::Application> WordApp;
    std::shared_ptr<office::Document> WordWnd;
    std::shared_ptr<office::Document> doc;

    // Opens the book, lists the addresses and titles the columns. A book or statement that fails throws
    // db::Error.
    void Load();
    void SetTitle();
    // Whether this process's word processor has the file open (letter case aside).
    bool ConfirmIsRunning(const QString& file_path);
    // The content's DOC_FILENAME, or "".
    QString GetDocFileName();
    static QString workFilePath();

    grid::FlexGrid* addressGrid;
    QPushButton* closeButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onAddressSelected(int row);
    void ShowWordPreview(int address);
    bool copyDocument(const QString& document, QString& why);
    void onClose();
    bool closeMergedCopy();
    void closeLetter();

    db::Connection conn_;
    AddressRows rows_;
    QString workFile_;  // empty until the first merge
    bool shownOnce_ = false;
    bool firstPending_ = false;  // the first row's merge waits for the window to be up
    bool merging_ = false;
    std::unique_ptr<ReplaceText> replacelib;
};
