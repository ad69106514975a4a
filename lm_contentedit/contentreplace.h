#pragma once

#include "lm_contentedit/PaletteWindow.h"
#include "lm_contentedit/lm_contentedit_export.h"

class content;
namespace tree {
class TreeView;
}

// The substitution keyword palette "置換ﾀｲﾄﾙ一覧": the book's substitution folders and definitions as one
// tree; a click on a definition inserts "{{title}}" into the editor in use (the page editor takes it as an
// image, a multimedia object or text by the kinds of the definition's result values). Opened and closed
// with the field palette (Palettes.h).
class LM_CONTENTEDIT_EXPORT contentreplace : public PaletteWindow {
    Q_OBJECT
public:
    explicit contentreplace(content& library);

    tree::TreeView* definitionTree;

    void nodeClick(const QString& key, const QString& text);

private:
    void load();
    content& library_;
};
