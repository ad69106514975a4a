/*
 * Builds the progress block shared by the run and writer windows: a file label, a caption beside a
 * record count that starts at "0", and a progress bar at 0, stacked in the window's layout.
 */
#include "lm_dataxfer/ProgressLines.h"

#include "platform/forms/Named.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xfer {

ProgressLines addProgressLines(QDialog* window) {
    ProgressLines lines{};
    lines.fileLabel = forms::named(new QLabel(window), u"fileLabel"_s);
    lines.recordsCaption = forms::named(new QLabel(u"実行済み件数："_s, window), u"recordsCaption"_s);
    lines.recordsLabel = forms::named(new QLabel(u"0"_s, window), u"recordsLabel"_s);
    lines.progressBar = forms::named(new QProgressBar(window), u"progressBar"_s);
    lines.progressBar->setValue(0);
    auto* counts = new QHBoxLayout;
    counts->addWidget(lines.recordsCaption);
    counts->addWidget(lines.recordsLabel, 1);
    // Giving the window as parent installs this as its layout, and the returned pointer lets the
    // caller add rows below the bar.
    lines.layout = new QVBoxLayout(window);
    lines.layout->addWidget(lines.fileLabel);
    lines.layout->addLayout(counts);
    lines.layout->addWidget(lines.progressBar);
    return lines;
}

}  // namespace xfer
