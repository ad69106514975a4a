#include "lm_docview/lm_docviewFrom.h"

#include "addressbook/NamedFile.h"
#include "windowparts/PreviewTitles.h"
#include "lm_merge/lm_merge.h"
#include "platform/db/Error.h"
#include "platform/document/Office.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/ProgramFolder.h"
#include "platform/forms/Twips.h"
#include "platform/grid/FlexGrid.h"
#include "platform/document/WordRoutines.h"

#include <QApplication>
#include <QHideEvent>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

int px(double twips) { return forms::twipsToPixels(twips); }

void tell(QWidget* parent, const QString& text) {
    forms::msgBox(parent, text, forms::Buttons::Ok, forms::Icon::Exclamation);
}

}  // namespace

lm_docviewFrom::lm_docviewFrom(QWidget* parent) : QDialog(parent), replacelib(std::make_unique<ReplaceText>()) {
    setObjectName(u"lm_docviewFrom"_s);
    setWindowTitle(u"文書プレビュー"_s);
    addressGrid = named(new grid::FlexGrid(this), u"addressGrid"_s);
    closeButton = named(new QPushButton(u"閉じる"_s, this), u"closeButton"_s);
    closeButton->resize(px(1335), px(375));
    resize(px(8955), px(3750));
    // The word processor shows the letters on the rest of the screen, beside this window.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().topLeft());
    connect(closeButton, &QPushButton::clicked, this, &lm_docviewFrom::onClose);
}

lm_docviewFrom::~lm_docviewFrom() {
    closeLetter();  // the window let go while still shown: the program's end
    addressGrid->selChange = nullptr;
    addressGrid->setDataSource(nullptr);
    placeWordBeside({});
}

QString lm_docviewFrom::workFilePath() { return forms::programFolder() + u"/tmp_word.doc"_s; }

void lm_docviewFrom::Load() {
    conn_.open(basConnStr);
    rows_.read(conn_, basSQL);
    addressGrid->selChange = nullptr;  // nothing is merged while the window loads
    addressGrid->setDataSource(&rows_);
    if (addressGrid->cols() > 0) addressGrid->setColHidden(0, false);
    SetTitle();
    addressGrid->selChange = [this] { onAddressSelected(addressGrid->row()); };
}

void lm_docviewFrom::SetTitle() { titlePreviewColumns(conn_, *addressGrid, this); }

QString lm_docviewFrom::GetDocFileName() {
    bool number = false;
    const int contentNo = basContentNO.trimmed().toInt(&number);
    if (!number) return {};
    try {
        db::Recordset rs = conn_.query(u"select * from CONTENT where content_no=?"_s, {contentNo});
        if (!rs.eof()) return rs.text(u"DOC_FILENAME"_s);
    } catch (const db::Error&) {
    }
    return {};
}

bool lm_docviewFrom::ConfirmIsRunning(const QString& file_path) {
    try {
        WordApp = office::running();
    } catch (const office::Error&) {
        return false;
    }
    try {
        for (const auto& d : WordApp->documents()) {
            doc = d;
            if (d->fullName().toUpper() == file_path.toUpper()) {
                WordWnd = d;
                return true;
            }
        }
    } catch (const office::Error&) {
    }
    return false;
}

void lm_docviewFrom::onAddressSelected(int row) {
    firstPending_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    addressGrid->setEnabled(false);
    bool number = false;
    const int address = row >= 0 && row < addressGrid->rows() ? addressGrid->textMatrix(row, 0).toInt(&number) : 0;
    if (number) ShowWordPreview(address);
    addressGrid->setEnabled(true);
    addressGrid->setFocus();
    QApplication::restoreOverrideCursor();
}

// Closes, unsaved, the merged copy when the word processor has it open; true when it had. The merge works
// on a copy of its own of the work file (under the same name), so the merged document is looked for.
bool lm_docviewFrom::closeMergedCopy() {
    if (workFile_.isEmpty()) return false;
    doc = replacelib->lm_GetWordDoc();
    if (!doc || !ConfirmIsRunning(doc->fullName())) return false;
    doc = replacelib->lm_GetWordDoc();
    try {
        if (doc && doc->isOpen()) doc->close(office::Close::Discard);
    } catch (const office::Error&) {
    }
    return true;
}

// The document read as a file the user named: a FIFO or a device under its name would hold the window, and a
// huge file would be copied at every selection.
bool lm_docviewFrom::copyDocument(const QString& document, QString& why) {
    const std::optional<QByteArray> bytes = namedfile::read(document, namedfile::kDocumentBytes, &why);
    if (!bytes) return false;
    QFile to(workFile_);
    if (to.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        to.write(*bytes) == bytes->size() && to.flush())
        return true;
    why = to.errorString();
    return false;
}

void lm_docviewFrom::ShowWordPreview(int address) {
    workFile_ = workFilePath();
    const QString document = GetDocFileName();
    closeMergedCopy();
    replacelib->close_word_app();
    // The old copy goes first, so a copy that fails can never show an earlier address's letter.
    QFile::remove(workFile_);
    if (document.isEmpty()) {
        tell(this, u"この内容には文書がありません。"_s);
        return;
    }
    QString why;
    if (!copyDocument(document, why)) {
        QFile::remove(workFile_);
        tell(this, u"文書をコピーできません。\n"_s + document + u"\n"_s + why);
        return;
    }
    placeWordBeside({this});
    merging_ = true;
    replacelib->lm_merge_word(basConnStr, address, workFile_);
    merging_ = false;
    // Closed while the merge yielded: the letter goes now.
    if (!isVisible()) {
        closeLetter();
        return;
    }
    if (replacelib->mergeFailed() && replacelib->lm_GetWordDoc())
        tell(this, u"差し込みを完了できませんでした。表示中の文書は完全ではありません。"_s);
}

void lm_docviewFrom::onClose() { accept(); }

// Every way out closes the merged letter and the merge's word processor, as 閉じる does: a customer's letter
// is never left open, nor its copy on disk.
void lm_docviewFrom::closeLetter() {
    if (closeMergedCopy()) replacelib->close_word_app();
}

void lm_docviewFrom::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Closed, by any way (a window the desktop minimised is still open); a merge under way finishes first.
    if (!event->spontaneous() && !merging_) closeLetter();
}

void lm_docviewFrom::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    firstPending_ = true;
    // The first row's letter shows at once, once the window is up (the merge may take a while), unless
    // a row was chosen before.
    QTimer::singleShot(0, this, [this] {
        if (!firstPending_ || !isVisible() || addressGrid->rows() == 0) return;
        const int row = std::max(addressGrid->row(), 0);
        const auto selChange = std::exchange(addressGrid->selChange, nullptr);
        addressGrid->selectRow(row);
        addressGrid->selChange = selChange;
        onAddressSelected(row);
    });
}

void lm_docviewFrom::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const double w = forms::pixelsToTwips(width());
    const double h = forms::pixelsToTwips(height());
    if (h - 600 >= 0 && w >= 0) addressGrid->setGeometry(0, 0, px(w), px(h - 600));
    closeButton->move(px(w - 1500), px(h - 500));
}
