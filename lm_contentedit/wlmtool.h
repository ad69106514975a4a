#pragma once

#include "lm_contentedit/EditorToolWindow.h"
#include "lm_contentedit/lm_contentedit_export.h"
#include "platform/forms/Timers.h"

#include <QPointer>

#include <memory>

class QWindow;
class content;

// The tool window beside the page editor while it makes the selected item's HTML text: it has the editor
// open the item's stored page (a second after it opens), shows the keyword palettes, and on 終了 has the
// editor save the page and write its HTML beside it in htmldata, then stores both in the item's CONTENT
// row. ｷｬﾝｾﾙ stores nothing. Either way the editor closes and the library comes back.
class LM_CONTENTEDIT_EXPORT wlmtool : public EditorToolWindow {
    Q_OBJECT
public:
    // Opens the tool window on the library's item (one at a time). Throws db::Error when the item cannot
    // be read.
    static wlmtool* open(content& library);
    static wlmtool* current();  // the open tool window, or nullptr
    ~wlmtool() override;

    int save_flag = 0;  // 0 a new page, 2 the item's stored page
    forms::OneShotTimer openTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit wlmtool(content& library);
    void load(content& library);
    void openStoredPage();
    void onFinish();
    bool savePage(content& library);

    QPointer<content> library_;
    QString docPath;
    std::unique_ptr<QWindow> editorWindow_;  // the page editor's window, which this window stands above
};
