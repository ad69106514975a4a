#include "lumaro/frmDelete.h"

#include "addressbook/AddressStore.h"
#include "lumaro/NumberRuns.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/grid/FlexGrid.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

frmDelete::frmDelete(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmDelete"_s);
    setWindowTitle(u"削除中..."_s);
    setWindowModality(Qt::ApplicationModal);
    progressBar = forms::named(new QProgressBar(this), u"progressBar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressBar);
    resize(320, 60);

    rows_ = program::MainWindow->lvListView->selectedRows();
    addresses_ = program::MainWindow->addressList().addressNos(rows_);
    progressBar->setRange(0, static_cast<int>(addresses_.size()));
    progressBar->setValue(0);
}

frmDelete::~frmDelete() = default;

const QStringList& frmDelete::runStatements() {
    static const QStringList statements{
        u"DELETE FROM ADDRESS_INFO WHERE ADDRESS_NO IN ("_s + numberruns::placeholders(numberruns::kRun) + u")"_s,
        u"DELETE FROM ADDRESS WHERE ADDRESS_NO IN ("_s + numberruns::placeholders(numberruns::kRun) + u")"_s};
    return statements;
}

void frmDelete::showProgress(int removed, bool now) {
    if (!shown) {
        if (started_.elapsed() < forms::scaledDelay(kShowAfterMs)) return;
        // Modal while shown: the events served below reach no other window, and the grid is not drawn
        // until the delete is over.
        program::MainWindow->lvListView->setRedraw(false);
        modal_ = std::make_unique<forms::ModalScope>(this);
        forms::showWindow(this, parentWidget() ? parentWidget()->window() : nullptr);
        shown = true;
        now = true;
    }
    // Every 50 ms and at both ends: serving events and painting for every address costs more than removing it.
    constexpr qint64 kEveryMs = 50;
    if (!now && shownAt_.isValid() && shownAt_.elapsed() < kEveryMs) return;
    progressBar->setValue(removed);
    progressShown << removed;
    QCoreApplication::processEvents();
    shownAt_.start();
}

void frmDelete::run() {
    started_.start();
    grid::FlexGrid* list = program::MainWindow->lvListView;
    db::Connection& c = *program::AddrConn;
    int removed = 0;
    int current = 0;  // the address being removed, for the message
    bool done = false;  // committed
    bool kept = false;  // and the list took the rows out itself
    try {
        // All or nothing: one commit for the whole selection instead of one per address.
        db::Transaction t(c);
        // In number order, so each run of the statements below touches neighbouring pages of both tables;
        // the whole selection is one transaction, so the order changes nothing else.
        QList<int> byNumber = addresses_;
        std::sort(byNumber.begin(), byNumber.end());
        const auto one = [&](qsizetype at) {
            showProgress(removed, removed == 0);
            current = byNumber[at];
            addressstore::removeWithin(c, current);
            ++removed;
        };
        numberruns::forEach(
            byNumber, {},
            [&](qsizetype at, const db::Params& params) {
                showProgress(removed, removed == 0);
                current = 0;
                // No savepoint around the run: its journal of every page the run changes cost a fifth of the
                // time. A statement that fails undoes itself, and whatever fails rolls the whole selection back.
                try {
                    for (const QString& sql : runStatements()) c.execute(sql, params);
                    removed += static_cast<int>(numberruns::kRun);
                    return;
                } catch (const db::Error&) {
                    if (c.transactionLost()) throw;
                }
                // The run again one by one, in the same order, to name the address that fails (those whose
                // ADDRESS_INFO rows the first statement removed lose their ADDRESS rows alone).
                for (qsizetype i = at; i < at + numberruns::kRun; ++i) one(i);
            },
            one);
        current = 0;
        t.commit();
        done = true;
        // The rest of the list stays as it was: it is not read again, and the grid only drops the rows.
        kept = program::MainWindow->addressList().forget(rows_, addresses_);
    } catch (const std::exception& e) {
        // Nothing was removed: the transaction rolled back as it unwound.
        QString text = u"削除できませんでした\n"_s;
        if (current) text += u"ADDRESS_NO %1: "_s.arg(current);
        forms::msgBox(shown ? this : parentWidget(), text + QString::fromUtf8(e.what()), forms::Buttons::Ok,
                      forms::Icon::Critical);
    }
    if (kept)
        list->removeRows(rows_);
    else if (done)
        list->reloadRows();
    if (done && shown) showProgress(removed, true);
    if (!shown) return;
    list->setRedraw(true);
    hide();
    modal_.reset();
    forms::returnActivation(parentWidget() ? parentWidget()->window() : nullptr);
}
