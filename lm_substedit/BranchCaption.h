#pragma once

#include "lm_substedit/lm_substedit_export.h"
#include "substitution/ReplaceStore.h"

#include <QList>
#include <QString>

// The caption of an ordinary branch in the definition editor's tree, from the rows of its condition
// set: "東京（部分一致）;大阪（完全一致）", "10から20まで（含まない）", "はい" or "いいえ".
struct BranchCaption {
    QString text;
    int unknownRows = 0;  // rows of no known kind, which add nothing
};
LM_SUBSTEDIT_EXPORT BranchCaption branchCaption(const QList<ReplaceCond>& rows);
