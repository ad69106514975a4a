#pragma once

#include "lm_contentedit/lm_contentedit_export.h"

#include <QWidget>
#include <QPointer>

class QPushButton;
class QRadioButton;
class content;

// "作成方法選択": how an item's HTML text is made, in the page editor or as tags in the text and HTML
// editor. Modeless, one at a time, with the library hidden; cancelled or closed, it shows the library again.
class LM_CONTENTEDIT_EXPORT contenthtml : public QWidget {
    Q_OBJECT
public:
    static contenthtml* open(content& library);
    static contenthtml* current();  // the open dialog, or nullptr

    QRadioButton* webloomOption;  // ｳｪﾌﾞﾙｰﾑで作成
    QRadioButton* tagsOption;     // HTMLタグで作成
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit contenthtml(content& library);
    void onOk();
    bool openPageEditor(content& library);
    bool openTagEditor(content& library);

    QPointer<content> library_;
    bool okClicked = false;
};
