#pragma once

#include <exception>
#include <functional>

class QWidget;

// How the windows of the substitution editor show a failure: as every window does ("異常な状態が発生しました"
// and the reason), but a SEQNO table without its row in the editor's own words, "SEQNOテーブルがありません".
namespace substedit {

void reportFailure(QWidget* parent, const std::exception& e);
// Runs the work of a window's event; a failure is shown as reportFailure shows it.
void runReported(QWidget* parent, const std::function<void()>& work);

}  // namespace substedit
