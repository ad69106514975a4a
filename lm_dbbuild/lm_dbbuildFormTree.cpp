// The wizard's template tree and the rows taken from it.
#include "lm_dbbuild/lm_dbbuildForm.h"

#include "addressbook/CodeSets.h"
#include "lm_dbbuild/FieldGrid.h"
#include "windowparts/TemplateTree.h"
#include "platform/db/Connection.h"
#include "platform/forms/Twips.h"
#include "platform/tree/TreeView.h"

#include <QPushButton>
#include <QSet>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// An item node is one whose stored picture key is f1 or f2; folders store close, and the root is
// given close as well, so neither counts as an item.
bool isItem(const tree::Node* n) {
    const QString picture = tree::TreeView::value(n);  // the picture key, kept with the node
    return picture == u"f1"_s || picture == u"f2"_s;
}

}  // namespace

// All templates are read and placed before the base connection closes, so the tree is built from
// the list alone. Each node's parent is looked up by key among the nodes added so far, and a node
// that addNode does not create is skipped.
void lm_dbbuildForm::createTree(const QString& DBStr) {
    db::Connection base(DBStr);
    const QList<templatetree::TemplateNode> nodes = templatetree::placed(templatetree::read(base));
    base.close();

    templateTree->setImage(u"close"_s, style()->standardIcon(QStyle::SP_DirClosedIcon));
    templateTree->setImage(u"open"_s, style()->standardIcon(QStyle::SP_DirOpenIcon));
    templateTree->setImage(u"f1"_s, style()->standardIcon(QStyle::SP_FileIcon));
    templateTree->setImage(u"f2"_s, style()->standardIcon(QStyle::SP_FileLinkIcon));
    templateTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    templateTree->clearNodes();

    tree::Node* root = templateTree->addNode(nullptr, u"0"_s, u"全部の項目"_s, u"close"_s, u"open"_s);
    // The root stores close as its value, so isItem treats it as a folder.
    tree::TreeView::setValue(root, u"close"_s);
    templateTree->setLook(root, 10, false, QColor(200, 160, 50));
    for (const templatetree::TemplateNode& t : nodes) {
        tree::Node* parent = templateTree->node(t.parentKey);
        const bool folder = t.picture == u"close"_s;
        tree::Node* n =
            templateTree->addNode(parent, t.key, t.text, t.picture, folder ? u"open"_s : QString());
        if (!n) continue;
        // The picture is also stored as the node's value, and isItem reads that value later.
        tree::TreeView::setValue(n, t.picture);
        if (folder)
            templateTree->setLook(n, 10, false, QColor(0, 0, 255));
        else
            templateTree->setLook(n, 0, false, QColor(0, 80, 0));
        // Each parent that receives a child is expanded, so the loaded tree shows fully open.
        if (parent) parent->setExpanded(true);
    }
    templateTree->setFirstVisible(root);
    templateTree->setIndentation(forms::twipsToPixels(250));
}

void lm_dbbuildForm::onTemplateClicked(QTreeWidgetItem* node) {
    // Only a non-root item enables the use button; a key that is not a number also converts to 0
    // and leaves the button off.
    useTemplatesButton->setEnabled(tree::TreeView::key(node).toInt() != 0 && isItem(node));
}

void lm_dbbuildForm::onUse() {
    QSet<QString> chosen;
    const QList<QTreeWidgetItem*> selectedNodes = templateTree->selectedItems();
    // Selected folders add nothing; each selected item's key goes into the set once.
    for (const tree::Node* n : selectedNodes)
        if (isItem(n)) chosen.insert(tree::TreeView::key(n));

    const int p = insertionRow();
    // A row loaded from the existing book holds its display number in column 8. When the insertion
    // row is such a row, the new rows go to the end of the grid rather than after it.
    const bool append = fieldGrid->isLoaded(p) && !fieldGrid->textMatrix(p, 8).isEmpty();
    try {
        db::Connection base(BaseConnStr);
        // In the templates' own order, whatever the order they were picked in; repeats are OK's to find.
        int added = 0;
        db::Recordset items = base.query(u"SELECT FIELD_NO FROM TEMP_FIELD WHERE KIND='A' ORDER BY P_FIELD_NO,SORTBY"_s);
        for (; !items.eof(); items.moveNext()) {
            const QString key = items.text(u"FIELD_NO"_s);
            if (!chosen.contains(key)) continue;
            const db::Recordset t = base.query(u"select * from TEMP_FIELD where FIELD_NO= ?"_s, {key.toInt()});
            if (t.eof()) continue;
            // For example, with p = 2 and three chosen items, rows 3, 4 and 5 are filled in; when
            // appending, each item takes rows() as it stands at that moment.
            const int row = append ? fieldGrid->rows() : p + 1 + added;
            ++added;
            fieldGrid->addItem(QString(), row);
            fieldGrid->setTextMatrix(row, 1, t.text(u"FIELD_ID"_s));
            fieldGrid->setTextMatrix(row, 2, t.text(u"FIELD_NAME"_s));
            fieldGrid->setTextMatrix(row, 3, codesets::AttrLabel(t.text(u"ATTR"_s)));
            fieldGrid->setTextMatrix(row, 4, t.text(u"FIELD_SIZE"_s));
            fieldGrid->setTextMatrix(row, 5, codesets::ImeLabel(t.text(u"IME"_s)));
            fieldGrid->setTextMatrix(row, 8, codesets::ProtectedMark(t.text(u"DIS_ALT_FLG"_s)));
            // The insertion row loses its selection. A single template placed at a fresh spot is
            // selected alone; otherwise each new row is added to the selection.
            fieldGrid->setRowSelected(p, false);
            if (append || selectedNodes.size() > 1)
                fieldGrid->setRowSelected(row, true);
            else
                fieldGrid->selectRow(row);
        }
    } catch (const std::exception&) {
        // Rows added before a query fails stay in the grid, and the renumbering below still runs.
        message(u"データベースがエラーです"_s, forms::Icon::Exclamation);
    }
    RenumberRows();
    if (!fieldGrid->selectedRows().isEmpty()) removeRowsButton->setEnabled(true);
}
