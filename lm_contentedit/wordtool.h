#pragma once

#include "lm_contentedit/EditorToolWindow.h"
#include "lm_contentedit/lm_contentedit_export.h"

#include <QPointer>

class content;

// The small tool window that stands beside the word processor while the user writes the item's document:
// 終了 stores it (a new document into worddata, its path into the item's row; a stored one in place),
// ｷｬﾝｾﾙ drops the changes. Closing it quits the word processor, brings the library back and closes the
// keyword palettes. It has no close button: the window manager's close is refused.
class LM_CONTENTEDIT_EXPORT wordtool : public EditorToolWindow {
    Q_OBJECT
public:
    // Opens the tool window with the palettes on the library's item and its document (one at a time).
    static wordtool* open(content& library);
    static wordtool* current();  // the open tool window, or nullptr

    // 0 while the document is a new one without a stored file, 2 while it is the item's stored document.
    qint16 save_flag = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit wordtool(content& library);
    void openDocument(content& library);
    void onButton(bool finish);
    bool storeNewDocument();
    bool storeInPlace();

    QPointer<content> library_;
};
