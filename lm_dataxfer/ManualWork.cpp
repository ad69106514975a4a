/*
 * Gives the manual screens their shared ground. A command hands its statements to inTransaction
 * and calls stillInTransaction after each write. After commit it uses settle to count each
 * record's Write into Done and decide whether the record leaves its list, then reportDone for the
 * message. reject writes a failing record to the run's error data file. checkRows tests unchecked
 * rows with the writer and removes failures through reject.
 */
#include "lm_dataxfer/ManualWork.h"

#include "lm_dataxfer/ErrorFile.h"
#include "lm_dataxfer/RunLists.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"

using namespace Qt::StringLiterals;

namespace xfer {

// The initialisers read job_, so job_ must stay declared before map_ and writer_ in the class.
ManualWork::ManualWork(TransferSession& session, db::Connection& book, const RunJob& job, QWidget* parent)
    : session_(session),
      book_(book),
      job_(job),
      map_(get_external_data_header(job_.mapping)),
      writer_(book, job_.mapping, job_.fields),
      parent_(parent) {
    // The run's error data file, also when the screen outlives the run's state.
    session_.ErrorFilePath = job_.errorFilePath;
    session_.ErrorFileName = job_.errorFileName;
}

int ManualWork::checkRows(RowListModel& list, const std::function<std::vector<QString>(int)>& valuesOf,
                          const std::function<QStringList(int)>& errorValuesOf) {
    int tested = 0;
    std::vector<bool> failed(size_t(list.rows()), false);
    bool any = false;
    for (int r = 0; r < list.rows(); ++r) {
        // Rows already marked checked passed before and are skipped; a failing row whose error
        // line cannot be written stays unmarked, so a later call tests it again.
        if (list.checked(r)) continue;
        ++tested;
        if (writer_.passes(valuesOf(r))) {
            list.setChecked(r);
        } else if (reject(errorValuesOf(r))) {
            failed[size_t(r)] = true;
            any = true;
        }
    }
    // Failures are removed in one pass after the loop, keeping r aligned with the list while
    // testing.
    if (any) list.removeFlagged(failed);
    return tested;
}

bool ManualWork::reject(const QStringList& errorValues) {
    TransferSession& s = session_;
    if (!create_error_file(job_.errorFilePath) || !append_error_line(job_.errorFilePath, errorLine(errorValues))) {
        forms::msgBox(parent_, u"エラーデータ'%1'に書き込めませんでした。レコードは一覧に残ります。"_s.arg(job_.errorFilePath),
                      forms::Buttons::Ok, forms::Icon::Exclamation);
        return false;
    }
    // ErrorReported lives in the session, so the notice appears once however many records or
    // commands reject.
    if (!s.ErrorReported) {
        s.ErrorReported = true;
        // The placeholder here is the literal "1%", replaced as text rather than through arg().
        forms::msgBox(parent_, u"処理中にエラーが発生しました。エラーデータは、1%としてデータフォルダに出力されました。"_s.replace(
                                   u"1%"_s, job_.errorFileName));
    }
    return true;
}

// A db::Error from the statements, from the final stillInTransaction or from commit lands in the
// catch, which sets done.failed and its reason and tells the user nothing changed; other exception
// types pass through.
bool ManualWork::inTransaction(Done& done, const std::function<void()>& statements) {
    try {
        db::Transaction t(book_);
        statements();
        stillInTransaction();
        t.commit();
        return true;
    } catch (const db::Error& e) {
        done.failed = true;
        done.reason = e.message();
        forms::msgBox(parent_, u"アドレス帳に書き込めませんでした。何も変更されていません。\n"_s + e.message(),
                      forms::Buttons::Ok, forms::Icon::Exclamation);
        return false;
    }
}

// Nothing still counts as written, so the record leaves its list. A rejected record leaves only if
// rejectRow wrote its error line, and a refused one stays.
bool ManualWork::settle(const Write& write, Done& done, const std::function<bool()>& rejectRow) {
    switch (write.result) {
        case AddressWriter::Result::Written:
            done.cut += write.cuts;
            ++done.written;
            return true;
        case AddressWriter::Result::Nothing:
            ++done.written;
            return true;
        case AddressWriter::Result::Rejected:
            ++done.rejected;
            return rejectRow();
        case AddressWriter::Result::Refused:
            ++done.refused;
            return false;
    }
    return false;
}

void ManualWork::stillInTransaction() const {
    // Throwing db::Error routes a lost transaction into inTransaction's catch, as a refusal of the
    // whole command.
    if (book_.transactionLost()) throw db::Error(u"トランザクションが失われました。"_s);
}

bool ManualWork::mayDropHeld(int held, Enter enter) const {
    if (held <= 0) return true;
    return forms::msgBox(parent_,
                         u"まだ処理されていないレコードが%1件あります。閉じるとこれらのレコードは破棄されます。"
                         u"よろしいですか。\n（残しておく場合は、キャンセルして保存してください。）"_s.arg(held),
                         enter == Enter::Keeps ? forms::Buttons::OkCancelDefaultCancel : forms::Buttons::OkCancel,
                         forms::Icon::Question) == forms::Answer::Ok;
}

void ManualWork::reportDone(const Done& done, const QString& what) const {
    // Silent when the command was undone, since inTransaction already said so, or when nothing was
    // refused or cut. Written 4, refused 0, cut 2 gives the count line plus the cut line; any
    // refusal gives the warning with the last reason instead.
    if (done.failed || (done.refused == 0 && done.cut == 0)) return;
    const QString cuts = done.cut > 0 ? u"\n"_s + cutValuesLine(done.cut) : QString();
    if (done.refused == 0) {
        forms::msgBox(parent_, u"%1したレコード：%2件"_s.arg(what).arg(done.written) + cuts, forms::Buttons::Ok,
                      forms::Icon::Information);
        return;
    }
    forms::msgBox(parent_,
                  u"%1できなかったレコード：%2件（一覧に残ります）\n%3"_s.arg(what).arg(done.refused).arg(done.reason) + cuts,
                  forms::Buttons::Ok, forms::Icon::Exclamation);
}

}  // namespace xfer
