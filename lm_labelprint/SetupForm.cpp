/*
 * The field set-up dialog: thirteen combo boxes, one per slot, beside a preview of the sample
 * card. ListView fills slots 0 to 11 with the book's field names and selects the stored choices.
 * Each item's data indexes fieldIds_. Slot 12 holds the honorifics the constructor adds. Any
 * change in a list redraws the sample. OK stores every list's text, clears IsOpen, calls
 * createCard if set and accepts; cancel only clears IsOpen. ListView needs basTable opened first.
 */
#include "lm_labelprint/SetupForm.h"

#include "lm_labelprint/SampleCard.h"
#include "platform/forms/ButtonRow.h"
#include "platform/forms/Named.h"
#include "platform/forms/ReportFailure.h"
#include "platform/print/PreviewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <vector>

using namespace Qt::StringLiterals;
using labelsettings::kHonorificSlot;
using labelsettings::kSlotCount;

namespace {

// The label over each slot, as the card shows the parts from top to bottom.
QString slotLabel(int slot) {
    // The checks run in order, so each "<=" covers only the slots after the one before: 1 to 4
    // address, 6 to 9 title, 10 and 11 name.
    if (slot == 0) return u"郵便番号"_s;
    if (slot <= 4) return u"住所"_s;
    if (slot == 5) return u"建物名"_s;
    if (slot <= 9) return u"あて先タイトル"_s;
    if (slot <= 11) return u"あて先名"_s;
    return u"敬称"_s;
}

}  // namespace

SetupForm::SetupForm(QWidget* parent) : QDialog(parent) {
    setObjectName(u"SetupForm"_s);
    setWindowTitle(u"印刷項目設定"_s);
    buildControls();
    // Added once here; ListView clears only slots 0 to 11, so the honorifics stay.
    for (const QString& h : labelsettings::honorifics()) ComboArray[kHonorificSlot]->addItem(h);
    // Index -1 shows no honorific until ListView selects the stored one.
    ComboArray[kHonorificSlot]->setCurrentIndex(-1);
    DrawSample();
}

SetupForm::~SetupForm() = default;

void SetupForm::buildControls() {
    auto* slots = new QGridLayout;
    for (int s = 0; s < kSlotCount; ++s) {
        ComboArray[s] = forms::named(new QComboBox(this), u"slot%1"_s.arg(s));
        ComboArray[s]->setMinimumContentsLength(12);
        slots->addWidget(new QLabel(slotLabel(s), this), s, 0);
        slots->addWidget(ComboArray[s], s, 1);
        connect(ComboArray[s], &QComboBox::currentIndexChanged, this,
                [this] { forms::runReported(this, [this] { DrawSample(); }); });
    }
    slots->setRowStretch(kSlotCount, 1);

    auto* frame = forms::named(new QGroupBox(u"プレビュー"_s, this), u"previewFrame"_s);
    preview = forms::named(new print::PreviewWidget(frame), u"vp"_s);
    // A sample, not something to print.
    if (auto* printCommand = preview->findChild<QAction*>(u"print"_s)) printCommand->setVisible(false);
    preview->setSource(&vp_);
    (new QHBoxLayout(frame))->addWidget(preview);

    const forms::OkCancelRow buttons = forms::makeOkCancelRow(this);
    okButton = buttons.ok;
    cancelButton = buttons.cancel;
    // If saving throws, accept is never reached and the dialog stays open.
    connect(okButton, &QPushButton::clicked, this, [this] { forms::runReported(this, [this] { onOk(); }); });

    auto* grid = new QGridLayout(this);
    grid->addLayout(slots, 0, 0);
    grid->addWidget(frame, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->addLayout(buttons.row, 1, 0, 1, 2);
    resize(820, 560);
}

void SetupForm::ListView() {
    basRs = labelsettings::readFields(basTable.Connection);
    fieldIds_.clear();
    {
        // The lists are filled and set as one step: the sample is drawn once, at the end.
        std::vector<QSignalBlocker> quiet;
        quiet.reserve(kSlotCount);
        for (QComboBox* list : ComboArray) quiet.emplace_back(list);
        for (int s = 0; s < kHonorificSlot; ++s) ComboArray[s]->clear();
        // With no fields the lists stay empty and loadSlots never runs, so no rows are created and
        // IsOpen keeps its value. Returning here also skips the final DrawSample.
        if (basRs.isEmpty()) return;
        for (const auto& f : basRs) {
            for (int s = 0; s < kHonorificSlot; ++s) ComboArray[s]->addItem(f.name, int(fieldIds_.size()));
            fieldIds_.append(f.id);
        }
        // A trailing empty entry lets a slot be set back to nothing; its data points at the empty
        // id appended next.
        for (int s = 0; s < kHonorificSlot; ++s) ComboArray[s]->addItem(QString(), int(fieldIds_.size()));
        fieldIds_.append(QString());

        const labelsettings::StoredSlots stored = labelsettings::loadSlots(basTable.Connection, basRs);
        IsOpen = stored.firstUse;
        for (int s = 0; s < kSlotCount; ++s)
            ComboArray[s]->setCurrentIndex(stored.texts[s].isEmpty() ? -1 : ComboArray[s]->findText(stored.texts[s]));
    }
    DrawSample();
}

QString SetupForm::FieldNameArray(int i) const {
    if (i < 0 || i >= kHonorificSlot) return {};
    const QComboBox* list = ComboArray[i];
    // Both no selection and the empty entry give ""; the range check covers data that does not
    // index fieldIds_.
    if (list->currentText().isEmpty()) return {};
    const int entry = list->currentData().toInt();
    return entry >= 0 && entry < fieldIds_.size() ? fieldIds_[entry] : QString();
}

QString SetupForm::honorific() const { return ComboArray[kHonorificSlot]->currentText(); }

void SetupForm::onOk() {
    QStringList texts;
    for (QComboBox* list : ComboArray) texts.append(list->currentText());
    labelsettings::saveSlots(basTable.Connection, texts);
    IsOpen = false;
    if (createCard) createCard();
    accept();
}

void SetupForm::reject() {
    IsOpen = false;
    QDialog::reject();
}

void SetupForm::DrawSample() {
    QStringList t;
    for (int s = 0; s < kHonorificSlot; ++s) t.append(ComboArray[s]->currentText());
    samplecard::draw(vp_, t, honorific());
    if (preview) preview->refresh();
}
