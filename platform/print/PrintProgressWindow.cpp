/*
 * A modal dialog that watches a print run. printPagesShowingProgress shows it and hands its
 * progress() callback to printPages. Each call of that callback sets the page label, lets queued
 * events run so a click can land, and answers whether to go on. Cancelling only sets a flag, and
 * the next callback returns false for it.
 */
#include "platform/print/PrintProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/Named.h"
#include "platform/print/PrintPages.h"
#include "platform/print/Printers.h"

using namespace Qt::Literals::StringLiterals;

namespace print {

PrintProgressWindow::PrintProgressWindow(const QString& printerName, const QString& port, QWidget* parent)
    : QDialog(parent),
      page_(forms::named(new QLabel(this), u"page"_s)),
      cancel_(forms::named(new QPushButton(u"ｷｬﾝｾﾙ"_s, this), u"cancel"_s)) {
    setWindowTitle(u"印刷中...."_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(forms::named(new QLabel(u"印刷中...."_s, this), u"caption"_s));
    layout->addWidget(
        forms::named(new QLabel(u"出力先 %1 ( %2 )"_s.arg(printerName, port), this), u"destination"_s));
    layout->addWidget(page_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &PrintProgressWindow::reject);
}

// Overridden so that Escape, the close button and the cancel button leave the dialog open. They
// mark the run cancelled and disable the button, and the window goes when the run ends.
void PrintProgressWindow::reject() {
    cancelled_ = true;
    cancel_->setEnabled(false);
}

PrintProgress PrintProgressWindow::progress() {
    // The lambda holds this window, so it may be called only while the window lives.
    return [this](int pageNumber) {
        page_->setText(u"%1 ﾍﾟｰｼﾞ目を印刷中"_s.arg(pageNumber));
        // The run draws on this thread; without this a click on the cancel button would not reach
        // reject until the run had finished.
        QApplication::processEvents();
        return !cancelled_;
    };
}

bool printPagesShowingProgress(const PageSource& source, const QString& printerName, QString* error,
                               QWidget* parent) {
    // The window lives on the stack until printPages returns, which keeps the progress callback
    // valid for the whole run.
    PrintProgressWindow window(printerName, printerPort(printerName), parent);
    window.setWindowModality(Qt::WindowModal);
    window.show();
    return printPages(source, printerName, error, window.progress());
}

}  // namespace print
