/*
 * A print preview of the main window's list, built into the document vp_ that the preview widget
 * shows. The paper, orientation and font combos change vp_'s page setup or font, and each one,
 * like the layout combo, rebuilds through MakeImage. load fills the combos while ready_ is false,
 * so the handlers it calls build nothing until everything is set; one build follows. The
 * printed-fields button changes the main list's columns, which decide what is printed. A print
 * request from the preview prints vp_ on the default printer.
 */
#include "lumaro/frmPrintAddress.h"

#include "addressbook/basSqlField.h"
#include "lumaro/AddressBookPrint.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmDispField.h"
#include "lumaro/frmMain.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/grid/FlexGrid.h"
#include "platform/print/PreviewWidget.h"
#include "platform/print/PrintCommand.h"
#include "platform/print/Printers.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// A paper label paired with the paper code the printer query and page setup use.
struct Paper {
    const char16_t* text;
    int code;
};
// Only the entries the default printer supports reach the paper combo, in this order.
constexpr Paper kPapers[] = {{u"A4", 9}, {u"A5", 11}, {u"B5", 13}, {u"B4", 12}, {u"A3", 8}};

QComboBox* addList(QHBoxLayout* row, QWidget* parent, const QString& label, const QString& name) {
    auto* combo = named(new QComboBox(parent), name);
    auto* caption = new QLabel(label, parent);
    // The caption is the combo's buddy, so a mnemonic in the label would focus the combo.
    caption->setBuddy(combo);
    row->addWidget(caption);
    row->addWidget(combo);
    return combo;
}

}  // namespace

frmPrintAddress::frmPrintAddress(QWidget* parent) : QDialog(parent) {
    setObjectName(u"frmPrintAddress"_s);
    setWindowTitle(u"アドレス帳印刷"_s);
    preview = named(new print::PreviewWidget(this), u"preview"_s);
    auto* row = new QHBoxLayout;
    paperCombo = addList(row, this, u"用紙サイズ"_s, u"paperCombo"_s);
    orientationCombo = addList(row, this, u"用紙方向"_s, u"orientationCombo"_s);
    layoutCombo = addList(row, this, u"用紙タイプ"_s, u"layoutCombo"_s);
    fontSizeCombo = addList(row, this, u"フォントサイズ"_s, u"fontSizeCombo"_s);
    printedFieldsButton = named(new QPushButton(u"印刷項目の設定(&S)..."_s, this), u"printedFieldsButton"_s);
    closeButton = named(new QPushButton(u"閉じる(&C)"_s, this), u"closeButton"_s);
    row->addWidget(printedFieldsButton);
    row->addStretch();
    row->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview, 1);
    layout->addLayout(row);
    resize(900, 700);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(printedFieldsButton, &QPushButton::clicked, this, &frmPrintAddress::onPrintedFields);
    connect(preview, &print::PreviewWidget::printRequested, this, &frmPrintAddress::onPrint);
    // load runs before the combo signals are connected, so filling the combos fires no handlers.
    // load calls the handlers itself.
    load();
    connect(paperCombo, &QComboBox::currentIndexChanged, this, &frmPrintAddress::onPaper);
    connect(orientationCombo, &QComboBox::currentIndexChanged, this, &frmPrintAddress::onOrientation);
    connect(layoutCombo, &QComboBox::currentIndexChanged, this, &frmPrintAddress::MakeImage);
    connect(fontSizeCombo, &QComboBox::currentIndexChanged, this, &frmPrintAddress::onFontSize);
    // The preview is given the document only after load has built it.
    preview->setSource(&vp_);
}

void frmPrintAddress::load() {
    ready_ = false;
    const QString printer = print::defaultPrinter();
    for (const Paper& p : kPapers)
        if (print::printerSupportsPaper(printer, p.code)) paperCombo->addItem(QString::fromUtf16(p.text), p.code);
    // With no supported paper the user is told, and onPaper is skipped, so the page setup keeps
    // the paper it had.
    if (paperCombo->count() > 0) {
        paperCombo->setCurrentIndex(0);
        onPaper();
    } else {
        forms::msgBox(this, u"使用可能なプリンターがありません"_s);
    }
    orientationCombo->addItems({u"縦"_s, u"横"_s});
    orientationCombo->setCurrentIndex(0);
    onOrientation();
    layoutCombo->addItems({u"ページ"_s, u"一覧"_s});
    layoutCombo->setCurrentIndex(0);
    fontSizeCombo->addItems({u"7"_s, u"9"_s, u"12"_s, u"14"_s, u"16"_s});
    // Index 1 is the "9" entry.
    fontSizeCombo->setCurrentIndex(1);
    onFontSize();
    // Until here each MakeImage call from a handler stops in startLayout. This call makes the
    // first document from all four settings.
    ready_ = true;
    MakeImage();
}

void frmPrintAddress::onPaper() {
    // The index is -1 when the combo is empty.
    if (paperCombo->currentIndex() < 0) return;
    print::PageSetup setup = vp_.pageSetup();
    setup.paperCode = paperCombo->currentData().toInt();
    vp_.setPageSetup(setup);
    MakeImage();
}

void frmPrintAddress::onOrientation() {
    const QString text = orientationCombo->currentText();
    // Only the two known entries change the orientation. Any other text leaves the page setup as
    // it was.
    if (text != u"縦"_s && text != u"横"_s) return;
    print::PageSetup setup = vp_.pageSetup();
    setup.orientation = text == u"横"_s ? print::Orientation::Landscape : print::Orientation::Portrait;
    vp_.setPageSetup(setup);
    MakeImage();
}

void frmPrintAddress::onFontSize() {
    vp_.setFontSize(fontSizeCombo->currentText().toDouble());
    MakeImage();
}

void frmPrintAddress::onPrintedFields() {
    // The flag is set before the chooser is made. The chooser is destroyed at the end of the inner
    // block, before the list is rebuilt.
    frmDispField::IsPrintMode = true;
    {
        frmDispField chooser;
        forms::execModal(&chooser);
    }
    frmMain* main = program::MainWindow;
    // Redraw is off while SetList rebuilds the main list. MakeImage then reads the printed columns
    // from the new list.
    main->lvListView->setRedraw(false);
    main->SetList();
    main->lvListView->setRedraw(true);
    MakeImage();
}

void frmPrintAddress::MakeImage() {
    // Any text other than ページ builds the list layout.
    if (layoutCombo->currentText() == u"ページ"_s) PrintRecordPages();
    else PrintAddressList();
    preview->refresh();
}

// The printed columns once the document is started again; nothing when no layout is to be built.
std::optional<QList<addressbookprint::PrintedColumn>> frmPrintAddress::startLayout(bool listLayout) {
    // The checks run in order: not ready gives nothing, no printed column gives a message, and a
    // grid with no columns gives nothing silently. Field keys are turned into names through
    // GetFieldName when AddrConn is set, and otherwise are used as they are. The document is
    // started with the main window's title and the current time, for example 2024/01/31 09:05:00.
    if (!ready_) return std::nullopt;
    const grid::FlexGrid& list = *program::MainWindow->lvListView;
    const QList<addressbookprint::PrintedColumn> columns =
        addressbookprint::printedColumns(list, [](const QString& key) {
            return program::AddrConn ? basSqlField::GetFieldName(*program::AddrConn, key) : key;
        });
    if (columns.isEmpty()) {
        forms::msgBox(this, u"印刷項目を１つ以上選択してください"_s);
        return std::nullopt;
    }
    if (list.cols() == 0) return std::nullopt;  // no book listed: the previous document stays
    addressbookprint::startLayout(vp_, program::MainWindow->windowTitle(),
                                  QDateTime::currentDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s), listLayout);
    return columns;
}

void frmPrintAddress::PrintRecordPages() {
    // When startLayout gives nothing, vp_ is not started again and the preview refreshes the
    // document it already had.
    if (const auto columns = startLayout(false))
        addressbookprint::printRecordPages(vp_, *program::MainWindow->lvListView, *columns);
}

void frmPrintAddress::PrintAddressList() {
    if (const auto columns = startLayout(true))
        addressbookprint::printAddressList(vp_, *program::MainWindow->lvListView, *columns);
}

// Prints on the default printer, whatever paper the combo chose.
void frmPrintAddress::onPrint() { print::printOnDefaultPrinter(vp_, this); }
