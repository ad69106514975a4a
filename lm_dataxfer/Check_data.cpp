#include "lm_dataxfer/Check_data.h"

#include "lm_dataxfer/ChainWindows.h"
#include "lm_dataxfer/Merge_file.h"
#include "lm_dataxfer/SourceOpening.h"
#include "lm_dataxfer/TransferSession.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

using forms::named;
using xfer::CheckRow;

namespace {

constexpr int kMarkerColumn = 0;
constexpr int kMarkColumn = 1;
const QColor kOddBlock(255, 0, 0);
const QColor kEvenBlock(0, 125, 255);
// How long the fill works between two looks at the window's events: short enough for 閉じる to act at
// once, long enough for the looks to cost nothing.
constexpr qint64 kEventsEveryMs = 20;
// The grid grows (and is emptied) by this many rows at a time: 100,000 at once keep the window from its
// events for a quarter of a second.
constexpr int kRowsPerStep = 2000;

}  // namespace

Check_data::Check_data(xfer::TransferSession& session)
    : session_(session),
      countLabel_(named(new QLabel(QStringLiteral("先頭からの表示レコード数")), QStringLiteral("countLabel"))),
      displayRecordsCombo_(named(new QComboBox, QStringLiteral("displayRecordsCombo"))),
      checkGrid_(named(new grid::FlexGrid, QStringLiteral("checkGrid"))),
      progressLabel_(named(new QLabel, QStringLiteral("progressLabel"))),
      progressBar_(named(new QProgressBar, QStringLiteral("progressBar"))),
      closeButton_(named(new QPushButton(QStringLiteral("閉じる(&C)")), QStringLiteral("closeButton"))) {
    setObjectName(QStringLiteral("Check_data"));
    setWindowTitle(QStringLiteral("ファイルのデータチェック"));
    displayRecordsCombo_->addItem(QStringLiteral("5件"), 5);
    displayRecordsCombo_->addItem(QStringLiteral("10件"), 10);
    displayRecordsCombo_->addItem(QStringLiteral("15件"), 15);
    displayRecordsCombo_->setCurrentIndex(-1);

    auto* top = new QHBoxLayout;
    top->addWidget(countLabel_);
    top->addWidget(displayRecordsCombo_);
    top->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progressLabel_);
    bottom->addWidget(progressBar_, 1);
    bottom->addStretch(1);
    bottom->addWidget(closeButton_);
    progressLabel_->hide();
    progressBar_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(checkGrid_, 1);
    layout->addLayout(bottom);
    resize(720, 480);

    checkGrid_->afterUserResize = [this](int col) {
        if (col == kMarkerColumn || col == kMarkColumn) {
            checkGrid_->setColWidth(kMarkerColumn, 300);
            checkGrid_->setColWidth(kMarkColumn, 600);
        }
    };
    checkGrid_->cellChanged = [this](int row, int col) {
        if (col == kMarkColumn && row >= 0 && size_t(row) < blocks_.rows.size() &&
            blocks_.rows[size_t(row)].kind == CheckRow::Kind::Names) {
            blocks_.rows[size_t(row)].ticked = checkGrid_->isChecked(row, kMarkColumn);
            if (filling_)
                markSetWhileFilling_ = true;  // a recompute for each would cost every block each
            else
                recomputeFlags();
        }
    };
    checkGrid_->dblClick = [this](int row, int) { toggleOutline(row); };
    connect(displayRecordsCombo_, &QComboBox::activated, this, &Check_data::onCountChosen);
    connect(closeButton_, &QPushButton::clicked, this, &Check_data::onClose);
}

void Check_data::showEvent(QShowEvent* event) {
    if (recordsToShow_ == 0) recordsToShow_ = 5;
    // What the window showed last time goes now; the new rows come once it is on the screen.
    clearGrid();
    fillEnded_ = false;
    if (fillRunning_) {
        countAfterFill_ = recordsToShow_;
    } else if (!fillQueued_) {
        fillQueued_ = true;
        QMetaObject::invokeMethod(this, &Check_data::startQueuedFill, Qt::QueuedConnection);
    }
    QDialog::showEvent(event);
}

void Check_data::hideEvent(QHideEvent* event) {
    // Closed (閉じる, Escape, the title bar, unloaded): a fill to come or running ends here.
    fillQueued_ = false;
    fillEnded_ = true;
    QDialog::hideEvent(event);
}

void Check_data::closeEvent(QCloseEvent* event) {
    // Closed from its title bar: unloaded without setting the flags again.
    QDialog::closeEvent(event);
    if (event->isAccepted()) session_.windows.unloadCheckData();
}

void Check_data::startQueuedFill() {
    if (fillQueued_ && isVisible()) populate_data(recordsToShow_);
}

void Check_data::onCountChosen(int index) {
    const QVariant count = displayRecordsCombo_->itemData(index);
    if (!count.isValid()) return;
    recordsToShow_ = count.toInt();
    populate_data(recordsToShow_);
}

void Check_data::populate_data(int count) {
    if (fillRunning_) {  // chosen while a fill runs: that one ends and starts over with this count
        countAfterFill_ = count;
        return;
    }
    fillQueued_ = false;
    fillRunning_ = true;
    fillEnded_ = false;
    checkGrid_->setEnabled(false);  // no mark is ticked on rows still coming
    progressLabel_->show();
    progressBar_->show();
    bool whole = false;
    for (int next = count; next > 0;) {
        countAfterFill_ = 0;
        whole = fillOnce(next);
        next = fillEnded_ ? 0 : countAfterFill_;
    }
    progressLabel_->hide();
    progressBar_->hide();
    checkGrid_->setEnabled(true);
    fillRunning_ = false;
    if (whole && blocks_.full())
        forms::msgBox(this,
                      QStringLiteral("データチェックに表示できるのは%1行までです。\n「%2」から後は表示していません（そのマークは変わりません）。")
                          .arg(QLocale(QLocale::Japanese, QLocale::Japan).toString(kMaxRows), blocks_.firstLeftOut),
                      forms::Buttons::Ok, forms::Icon::Information);
}

void Check_data::clearGrid() {
    // The grid shares the old blocks' texts: emptied first, the old rows never stand beside the new. The
    // blocks go once the fill begins (retired_).
    checkGrid_->clearSpans();
    checkGrid_->setRows(0);
    retired_.push_back(std::exchange(blocks_, {}));
    blocks_.rowLimit = size_t(kMaxRows);
}

bool Check_data::fillOnce(int count) {
    sinceEvents_.start();
    // The last fill's rows leave the grid as they came, a step at a time between looks at the window.
    checkGrid_->clearSpans();
    for (int n = checkGrid_->rows(); n > 0;) {
        n = std::max(0, n - kRowsPerStep);
        checkGrid_->setRows(n);
        if (!keepFilling()) return false;
    }
    clearGrid();
    // The last fill's rows are let go beside the window: a hundred thousand take it a few hundredths of a
    // second, more than a step of the fill.
    std::vector<xfer::CheckBlocks> old = std::exchange(retired_, {});
    besideTheWindow([&old] { old.clear(); });
    if (fillEnded_ || countAfterFill_ != 0) return false;
    const QStringList paths =
        session_.windows.mergeFileLoaded() ? session_.windows.mergeFile()->sourcePaths() : QStringList();
    for (qsizetype i = 0; i < paths.size() && !blocks_.full(); ++i) {
        showProgress(QStringLiteral("読み込み中（%1/%2）：%3").arg(i + 1).arg(paths.size()).arg(QFileInfo(paths[i]).fileName()),
                     0, 0);
        if (!keepFilling()) return false;
        Display_Data(paths[i], count);
        if (fillEnded_ || countAfterFill_ != 0) return false;
    }
    return fillGrid();
}

// Work too long to stop the window (a workbook's read, about a second for 20 MB; giving its memory back)
// runs on a thread of its own while the window shows its progress and takes 閉じる. Once closed, the rest is
// waited for without taking input, so that nothing starts before it is over.
void Check_data::besideTheWindow(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::exception_ptr failure;
    std::thread working([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);  // wakes the wait below
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        (fillEnded_ ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents));
    working.join();
    sinceEvents_.start();
    if (failure) std::rethrow_exception(failure);
}

bool Check_data::keepFilling() {
    if (sinceEvents_.elapsed() >= kEventsEveryMs) {
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    return !fillEnded_ && countAfterFill_ == 0;
}

void Check_data::showProgress(const QString& text, qint64 done, qint64 total) {
    if (!text.isNull()) progressLabel_->setText(text);
    // A bar of ints: large counts are shown in thousandths.
    const bool scaled = total > 1000000;
    progressBar_->setRange(0, int(scaled ? 1000 : total));
    progressBar_->setValue(int(scaled ? done * 1000 / total : done));
}

void Check_data::Display_Data(const QString& path, int count) {
    const xfer::HeaderFlags& flags = session_.SourceFiles;
    QString failure;
    const bool opened = blocks_.addSource(
        path, count, reader_, [&](const QString& p, const QString& t) { return flags.hasHeader(p, t); }, &failure,
        [this](qsizetype done, qsizetype tables) {
            if (sinceEvents_.elapsed() >= kEventsEveryMs) showProgress({}, done, tables);
            return keepFilling();
        },
        [this](const QString& p, sources::SourceReader& r) {
            besideTheWindow([&] {
                // The thread reads into a heap of its own, which never reuses what this one let go (the last
                // fill's rows), nor this one what it lets go: given back at either end, or the window would
                // hold both at once.
                malloc_trim(0);
                xfer::open_source(p, r);
            });
        });
    // What the user was shown is what the run compares its own reading with.
    if (reader_.isOpen()) session_.sourceSights.note(path, reader_.sight());
    // The blocks hold what they show; the source's tables need not stay. Letting go of a workbook's sheets,
    // and giving the reading thread's heap back, take as long as a step of the fill many times over.
    besideTheWindow([this] {
        reader_.close();
        malloc_trim(0);
    });
    if (!opened) forms::msgBox(this, failure, forms::Buttons::Ok, forms::Icon::Information);
}

bool Check_data::fillGrid() {
    grid::FlexGrid& g = *checkGrid_;
    const int rows = int(blocks_.rows.size());
    filling_ = true;
    markSetWhileFilling_ = false;
    g.setRedraw(false);
    g.clearSpans();
    g.setRows(0);
    g.setCols(blocks_.rows.empty() ? 0 : 2 + blocks_.columns);
    QStringList headers{QString(), QStringLiteral("マーク")};
    for (int k = 1; k <= blocks_.columns; ++k) headers << QStringLiteral("カラム.%1").arg(k);
    if (!blocks_.rows.empty()) g.setHeaders(headers);
    showProgress(QStringLiteral("表示中"), 0, rows);
    bool whole = true;
    for (int r = 0; r < rows && whole; ++r) {
        if (sinceEvents_.elapsed() >= kEventsEveryMs) {
            showProgress({}, r, rows);
            whole = keepFilling();
        }
        if (r == g.rows()) g.setRows(std::min(rows, r + kRowsPerStep));
        const CheckRow& row = blocks_.rows[size_t(r)];
        g.setRowHidden(r, false);
        if (row.kind == CheckRow::Kind::Heading) {
            const xfer::CheckBlock& shown = blocks_.blockOf(row);
            g.setTextMatrix(r, kMarkerColumn, shown.marker);
            g.setTextMatrix(r, kMarkColumn, shown.title);
            // Every block's heading stands out as a bar of its own, chosen or not.
            for (int c = kMarkColumn; c < g.cols(); ++c) {
                g.setCellBackColor(r, c, palette().color(QPalette::Button));
                g.setCellBold(r, c, true);
            }
            continue;
        }
        if (row.kind == CheckRow::Kind::Names) {
            g.setCellCheckable(r, kMarkColumn, true);
            g.setChecked(r, kMarkColumn, row.ticked);
        }
        for (int k = 0; k < row.cells.size(); ++k) g.setTextMatrix(r, 2 + k, row.cells[k]);
        const QColor color = row.block % 2 == 1 ? kOddBlock : kEvenBlock;
        for (int c = kMarkColumn; c < g.cols(); ++c) g.setCellForeColor(r, c, color);
    }
    if (whole && g.cols() > 0) {
        g.setColWidth(kMarkerColumn, 300);
        g.setColWidth(kMarkColumn, 600);
        whole = showHeadingsWhole();
    }
    g.setRedraw(true);
    filling_ = false;
    if (markSetWhileFilling_) recomputeFlags();
    return whole;
}

// A heading names its file (and sheet): it runs across the block's columns, the last one widened where
// they are too narrow for it.
bool Check_data::showHeadingsWhole() {
    grid::FlexGrid& g = *checkGrid_;
    const int last = g.cols() - 1;
    const QFontMetrics metrics(g.font());
    int needed = 0;
    for (int r = 0; r < int(blocks_.rows.size()); ++r) {
        if (sinceEvents_.elapsed() >= kEventsEveryMs && !keepFilling()) return false;
        const CheckRow& row = blocks_.rows[size_t(r)];
        if (row.kind != CheckRow::Kind::Heading) continue;
        if (last > kMarkColumn) g.setSpan(r, kMarkColumn, 1, last - kMarkColumn + 1);
        needed = std::max(needed, metrics.horizontalAdvance(blocks_.blockOf(row).title) + 4 * metrics.averageCharWidth());
    }
    int spanned = 0;
    for (int c = kMarkColumn; c <= last; ++c) spanned += g.columnWidth(c);
    if (spanned < needed) g.setColWidth(last, int(std::ceil(forms::pixelsToTwips(g.columnWidth(last) + needed - spanned))));
    return true;
}

void Check_data::recomputeFlags() {
    xfer::TransferSession& s = session_;
    s.SourceCount = 0;
    for (const CheckRow& row : blocks_.rows) {
        const xfer::CheckBlock& shown = blocks_.blockOf(row);
        if (row.kind == CheckRow::Kind::Heading) {
            ++s.SourceCount;
            s.SourceFiles.setHasHeader(shown.path, shown.table, false);
        } else if (row.kind == CheckRow::Kind::Names && row.ticked) {
            s.SourceFiles.setHasHeader(shown.path, shown.table, true);
        }
    }
}

void Check_data::toggleOutline(int row) {
    if (row < 0 || size_t(row) >= blocks_.rows.size()) return;
    const CheckRow& heading = blocks_.rows[size_t(row)];
    if (heading.kind != CheckRow::Kind::Heading) return;
    QString& marker = blocks_.blockOf(heading).marker;
    if (marker == u"0") return;
    const bool fold = marker == u"-";
    for (size_t r = size_t(row) + 1; r < blocks_.rows.size() && blocks_.rows[r].kind != CheckRow::Kind::Heading; ++r)
        checkGrid_->setRowHidden(int(r), fold);
    marker = fold ? QStringLiteral("+") : QStringLiteral("-");
    checkGrid_->setTextMatrix(row, kMarkerColumn, marker);
}

void Check_data::onClose() {
    recomputeFlags();
    accept();
}
