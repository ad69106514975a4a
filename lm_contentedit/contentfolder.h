#pragma once

#include "lm_contentedit/NameDialog.h"

// The content folder dialog: a new folder under the selected node (mode NewFolder), or the selected folder's
// new name (mode Rename).
class contentfolder : public NameDialog {
    Q_OBJECT
public:
    explicit contentfolder(content& library);

protected:
    void onOk() override;
};
