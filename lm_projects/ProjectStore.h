#pragma once

#include "lm_projects/lm_projects_export.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>

namespace db {
class Connection;
}

// The rows of PROJECT (folders 'F' and projects, under P_PRJNO, 0 the top level) and PRJ_DETAIL (a
// project's job rows), every value bound. Failures pass on as db::Error.
namespace projectstore {

struct ProjectRow {
    int no = 0;
    int parent = 0;
    QString kind;
    QString name;
};

// The rows under parent, in number order.
LM_PROJECTS_EXPORT QList<ProjectRow> children(db::Connection& c, int parent);

// The name as stored: single quotes taken out.
LM_PROJECTS_EXPORT QString storedName(const QString& typed);

// A new folder or project under parent, numbered from SEQNO.PRJ_NO, in one transaction; a project gets
// the four job rows of each mode ticked (mail, fax, print). Returns the new number.
LM_PROJECTS_EXPORT int createFolder(db::Connection& c, int parent, const QString& name);
LM_PROJECTS_EXPORT int createProject(db::Connection& c, int parent, const QString& name, const std::array<bool, 3>& modes);
LM_PROJECTS_EXPORT void rename(db::Connection& c, int no, const QString& name);

// The send modes: "メール", "FAX", "印刷".
LM_PROJECTS_EXPORT const std::array<QString, 3>& modeTexts();
// Which modes the project has job rows of.
LM_PROJECTS_EXPORT std::array<bool, 3> modesOf(db::Connection& c, int project);
// A project edited: its name, and the rows of each mode taken away or added (a mode kept keeps its rows
// and their chosen items), in one transaction.
LM_PROJECTS_EXPORT void updateProject(db::Connection& c, int project, const QString& name,
                                      const std::array<bool, 3>& had, const std::array<bool, 3>& wanted);

// One job row as the project dialog makes it.
LM_PROJECTS_EXPORT void Insert_Prj_Detail(db::Connection& c, int v_prj_no, int v_syori_no, const QString& v_syori,
                                          const QString& v_syurui);

// A project's own rows (PROJECT and PRJ_DETAIL); rows under it stay.
LM_PROJECTS_EXPORT void deleteProject(db::Connection& c, int project);
// A folder with every folder and project below it, deepest first, with their job rows, in one transaction.
LM_PROJECTS_EXPORT void deleteTree(db::Connection& c, int no);
// The remaining row under parent with the highest number, else parent itself.
LM_PROJECTS_EXPORT int lastChildOr(db::Connection& c, int parent);

// Moves a row under another (the tree's drag and drop).
LM_PROJECTS_EXPORT void move(db::Connection& c, int no, int newParent);

struct JobRow {
    int project = 0;
    int syoriNo = 0;
    QString syori;   // the send mode
    QString syurui;  // the item: "発信者", "サブジェクト", "コンテンツ", "送付先" or "対象データ"
    QString naiyou;  // the chosen item's text, or the subject
    QVariant naiyouNo;  // the chosen item's number; Null while none is chosen
};
// The one item typed rather than chosen.
inline const QString kSubject = QStringLiteral("サブジェクト");
// The project's job rows in SYORI_NO order.
LM_PROJECTS_EXPORT QList<JobRow> jobRows(db::Connection& c, int project);
inline constexpr int kNaiyouLength = 100;  // PRJ_DETAIL.NAIYOU
// The subject typed into a job row.
LM_PROJECTS_EXPORT void setSubject(db::Connection& c, int project, int syoriNo, const QString& subject);
// The item chosen for a job row: its text and number.
LM_PROJECTS_EXPORT void setChoice(db::Connection& c, int project, int syoriNo, const QString& name, int number);

}  // namespace projectstore
