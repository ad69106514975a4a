#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QString>

namespace db {
class Connection;
}
namespace grid {
class FlexGrid;
}

// The item chooser's detail grid: an account, a content or the conditions of a condition set, in
// sections under heading rows ("-" in column 0 while shown, "+" while folded). The grid's header holds
// the section title; column 0 is the narrow outline column.
namespace itemdetails {

// The columns and header each mode starts with: 3 columns (account and content: header text in column
// 1) or 5 (conditions: "フィールド名", "使用タイプ", "比較方法", "比較値").
LM_PROJECTS_EXPORT void prepareItemGrid(grid::FlexGrid& grid, const QString& title);
LM_PROJECTS_EXPORT void prepareConditionGrid(grid::FlexGrid& grid);

// An account of base.mdb. The password is never shown: a mask stands for a stored one. A number that is
// empty or no number leaves the grid as it is; an account that does not exist leaves the header alone.
LM_PROJECTS_EXPORT void ShowAccountDetail(grid::FlexGrid& grid, db::Connection& base, const QString& accountNo);
// A content of the book (shown under name, the tree's text) with its attachments.
LM_PROJECTS_EXPORT void ShowContentDetail(grid::FlexGrid& grid, db::Connection& book, const QString& contentNo,
                                          const QString& name);
// The conditions of a condition set, one section each, coloured in turn.
LM_PROJECTS_EXPORT void ShowConditionDetail(grid::FlexGrid& grid, db::Connection& book, const QString& selectNo);

// A double-click on a heading row folds or unfolds its rows.
LM_PROJECTS_EXPORT void toggleSection(grid::FlexGrid& grid, int row);

inline const QString kPasswordMask = QStringLiteral("********");

}  // namespace itemdetails
