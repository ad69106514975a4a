#pragma once

#include "windowparts/AddressRows.h"
#include "lm_mailview/lm_mailview_export.h"
#include "windowparts/Splitter.h"
#include "platform/db/Connection.h"

#include <QDialog>

class LocalBrowser;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
namespace grid {
class FlexGrid;
}

// The merged mail preview window: the addresses of the selection above, and below, on two tabs, the
// content's text and HTML merged for the address selected. It only reads the book; it writes the work
// file "temp.rhm" in the program folder, replaced at every selection.
class LM_MAILVIEW_EXPORT lm_mailviewFrom : public QDialog {
    Q_OBJECT
public:
    explicit lm_mailviewFrom(QWidget* parent = nullptr);
    ~lm_mailviewFrom() override;

    QString basSQL;        // the statement that lists the addresses
    QString basContentNO;  // CONTENT_NO as decimal text
    QString basConnStr;    // the book
    QString basSig;        // appended to the content's text

    // Opens the book, lists the addresses, titles the columns, reads the content and shows the first
    // address merged. A book or statement that fails throws db::Error.
    void Load();
    // Column ids become field names ("アドレス番号" for ADDRESS_NO); "Get Title Error" at the first that
    // has none, which with the columns after it keeps its id.
    void SetTitle();
    // Reads the text (with the signature) and the HTML of the content; both stay empty without a row.
    void GetContect();
    // The work file the HTML tab shows.
    static QString workFilePath();

    grid::FlexGrid* addressGrid;
    QLabel* splitterBar;
    QTabWidget* previewTabs;
    QTextEdit* textView;
    LocalBrowser* htmlView;
    QPushButton* closeButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAddressSelected(int row);
    void ShowHtmlPreview(int address);
    void sizeTabContents();

    db::Connection conn_;
    AddressRows rows_;
    QString textSource_;
    QString htmlSource_;
    SplitterState splitter_;
};
