#include "frmDelete.h"

#include "AddressStore.h"
#include "Connection.h"
#include "FlexGrid.h"
#include "MessageBox.h"
#include "Module1.h"
#include "Timers.h"
#include "frmMain.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

frmDelete::frmDelete(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmDelete"_s);
    setWindowTitle(u"削除中..."_s);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar1);
    resize(320, 60);

    // The highest row first, so removing one never moves those still to go.
    grid::FlexGrid* list = Module1::MainWindow->lvListView;
    const QList<int> rows = list->selectedRows();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        addresses_ << Module1::MainWindow->addressList().addressNo(*it);
    ProgressBar1->setRange(0, static_cast<int>(addresses_.size()));
    ProgressBar1->setValue(0);

    Timer1 = new forms::OneShotTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    connect(Timer1, &forms::OneShotTimer::timeout, this, &frmDelete::run);
    Timer1->setEnabled(true);
}

void frmDelete::run() {
    grid::FlexGrid* list = Module1::MainWindow->lvListView;
    list->setRedraw(false);
    int removed = 0;
    for (int addressNo : addresses_) {
        QCoreApplication::processEvents();
        ProgressBar1->setValue(removed);
        progressShown << removed;
        try {
            addressstore::remove(*Module1::AddrConn, addressNo);
        } catch (const std::exception& e) {
            // The rest stay; what was removed is gone.
            forms::msgBox(this, u"削除できませんでした\n"_s + QString::fromUtf8(e.what()), forms::Buttons::Ok,
                          forms::Icon::Critical);
            break;
        }
        ++removed;
    }
    list->refresh();
    list->setRedraw(true);
    accept();
}
