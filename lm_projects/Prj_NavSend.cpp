// The project navigator's send commands: the mode's items checked, the send-type dialog, and the job
// handed to the sending engine as the main window's send commands hand theirs.
#include "addressbook/SelectionSql.h"
#include "addressbook/basSqlAddress.h"
#include "lm_dispatch/lm_dispatch.h"
#include "lm_projects/Cont_Sel.h"
#include "lm_projects/PRJ_DB.h"
#include "lm_projects/Prj_Nav.h"
#include "lm_projects/ProjectStore.h"
#include "platform/fax/FaxLineSettings.h"
#include "platform/forms/MessageBox.h"
#include "platform/grid/FlexGrid.h"

#include <QRadioButton>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace projects {

using projectstore::kSubject;

namespace {

// A mode's items as the table holds them.
struct SendItems {
    int account = 0;
    QString subject;
    int content = 0;
    int condition = 0;  // the condition set; 0 for every address
};

SendItems storedItems(db::Connection& c, int project, const QString& flag) {
    SendItems items;
    for (const projectstore::JobRow& r : projectstore::jobRows(c, project)) {
        if (r.syori != flag) continue;
        if (r.syurui == u"発信者"_s) items.account = r.naiyouNo.toInt();
        else if (r.syurui == kSubject) items.subject = r.naiyou;
        else if (r.syurui == u"コンテンツ"_s) items.content = r.naiyouNo.toInt();
        else if (r.syurui == u"送付先"_s || r.syurui == u"対象データ"_s) items.condition = r.naiyouNo.toInt();
    }
    return items;
}

}  // namespace

bool Prj_Nav::storeOpenEdit() {
    if (!jobGrid->editWindow()) return true;
    const int row = jobGrid->row();
    const QString typed = jobGrid->editText();
    // A subject refused (too long) or not stored leaves the cell as the table holds it: no send then.
    return jobGrid->finishEdit() && (row < 0 || jobGrid->textMatrix(row, ColNaiyou) == typed);
}

void Prj_Nav::GetSenderParam(const QString& flag) {
    // A subject still being typed is the one to send: stored first, as Enter stores it.
    if (!storeOpenEdit()) return;
    Cont_Sel dialog(this);
    for (QRadioButton* option : dialog.contentOptions) option->setEnabled(false);
    int project = -1;
    for (int r = 0; r < jobGrid->rows() && project < 0; ++r)
        if (jobGrid->textMatrix(r, ColSyori) == flag) project = jobGrid->textMatrix(r, ColProject).toInt();
    if (project < 0) return;
    for (int r = 0; r < jobGrid->rows(); ++r) {
        if (jobGrid->textMatrix(r, ColSyori) != flag) continue;
        const QString item = jobGrid->textMatrix(r, ColSyurui);
        QString missing;
        if (item == u"発信者"_s || item == u"コンテンツ"_s) {
            if (jobGrid->textMatrix(r, ColNaiyouNo).isEmpty()) missing = item;
        } else if (item == kSubject) {
            if (jobGrid->textMatrix(r, ColNaiyou).isEmpty()) missing = item;
        } else if (item == u"送付先"_s || item == u"対象データ"_s) {
            if (jobGrid->textMatrix(r, ColNaiyouNo).isEmpty()) missing = u"送付先または対象データ"_s;
        }
        if (!missing.isEmpty()) {
            forms::msgBox(this, missing + u"は必須です。"_s, forms::Buttons::Ok, forms::Icon::Information);
            return;
        }
        if (item == u"コンテンツ"_s) {
            // The content's parts, named in its text; the later kinds win the selection.
            const QString parts = jobGrid->textMatrix(r, ColNaiyou);
            const std::array<std::pair<std::size_t, const char16_t*>, 3> kinds{{{2, u"文書"}, {1, u"HTML"}, {0, u"テキスト"}}};
            for (const auto& [index, word] : kinds) {
                const bool has = parts.contains(QString::fromUtf16(word));
                QRadioButton* option = dialog.contentOptions.at(index);
                option->setEnabled(has);
                option->setChecked(has);
            }
        }
    }
    dialog.SetSendMode(flag == projectstore::modeTexts()[0] ? u"M"_s : flag == projectstore::modeTexts()[1] ? u"F"_s : u"P"_s);
    if (showModal(&dialog) != QDialog::Accepted) return;
    // Without a destination field the dialog has said so ("送信タイプが選択されていません").
    const Cont_Sel::State& chosen = Cont_Sel::state();
    if (chosen.SendMode != u"P"_s && chosen.ChosenAddressType.isEmpty()) return;
    sendJob(project, flag);
}

void Prj_Nav::sendJob(int project, const QString& flag) {
    db::Connection& c = PRJ_DB().AddrConn;
    const SendItems items = storedItems(c, project, flag);
    const Cont_Sel::State& chosen = Cont_Sel::state();
    // A job prepared for a line that is not there would only wait in the send box.
    if (chosen.SendMode == u"F"_s && !fax::offerLineSettings(this)) return;
    // The engine prepares nothing for an empty selection, and would say nothing.
    if (!basSqlAddress::RecordExists(c, basCommon::MakeTargetSql(c, items.condition, 0, 0))) {
        forms::msgBox(this, basCommon::kNoTarget);
        return;
    }
    // Every address of the selection, marked or not; the kind's index is the engine's code.
    const QString useContent = QString::number(chosen.ChosenContentKind);
    if (chosen.SendMode == u"M"_s)
        Mail().exec(items.content, items.account, items.condition, items.subject, useContent, 0, chosen.ChosenAddressType);
    else if (chosen.SendMode == u"F"_s)
        Fax().exec(items.content, items.account, items.condition, items.subject, useContent, 0, chosen.ChosenAddressType);
    else
        Print().exec(items.content, items.account, items.condition, items.subject, useContent, 0);
}

}  // namespace projects
