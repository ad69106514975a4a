#pragma once

#include "lm_contentedit/NameDialog.h"

// The content item dialog: a new item under the selected node (mode NewItem), or the selected item's new
// name (mode Rename), which keeps its label's kind suffix.
class contentbox : public NameDialog {
    Q_OBJECT
public:
    explicit contentbox(content& library);
    QString folder_name;  // the item's name as stored when a rename begins

protected:
    void onOk() override;
};
