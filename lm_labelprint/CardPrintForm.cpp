#include "lm_labelprint/CardPrintForm.h"

#include "lm_labelprint/SetupForm.h"
#include "lm_labelprint/lm_labelprint.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"
#include "platform/print/PreviewWidget.h"
#include "platform/print/PrintCommand.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// The card's eight items: row margin, start size and allowed lines (the first item is 1).
struct Item {
    int rowMargin;
    int startSize;
    int lines;
};
constexpr Item kItems[8] = {{10, 12, 1}, {10, 12, 2}, {10, 12, 1}, {10, 14, 1},
                            {10, 14, 1}, {10, 14, 1}, {10, 14, 1}, {50, 14, 1}};

// The key under which the rows hold a column (the database names columns without regard to case); ""
// when they hold none.
QString rowKey(const QVariantMap& row, const QString& column) {
    if (column.isEmpty()) return {};
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) return it.key();
    return {};
}

}  // namespace

CardPrintForm::CardPrintForm(SetupForm& setup, const QString& rulesPath, QList<QVariantMap> rows, QWidget* parent)
    : QDialog(parent), rs(std::move(rows)), setup_(setup), rules_(labelprint::CardRules::read(rulesPath)),
      kind_(labelprint::defaultCardKind()) {
    setObjectName(u"CardPrintForm"_s);
    setWindowTitle(u"宛名印刷"_s);
    preview = named(new print::PreviewWidget(this), u"preview"_s);
    kindCombo = named(new QComboBox(this), u"kindCombo"_s);
    setupButton = named(new QPushButton(u"印刷設定"_s, this), u"setupButton"_s);
    closeButton = named(new QPushButton(u"閉じる（&C)"_s, this), u"closeButton"_s);
    auto* strip = new QHBoxLayout;
    strip->addWidget(kindCombo);
    strip->addWidget(setupButton);
    strip->addStretch();
    strip->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(preview, 1);
    layout->addLayout(strip);
    resize(900, 700);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(setupButton, &QPushButton::clicked, this, &CardPrintForm::onSetup);
    connect(preview, &print::PreviewWidget::printRequested, this, &CardPrintForm::onPrint);
    setup_.createCard = [this] { CreateCard(); };
    LoadCardKinds();
    connect(kindCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) onKind();
    });
    preview->setSource(&vp_);
    CreateCard();
}

CardPrintForm::~CardPrintForm() { setup_.createCard = nullptr; }

void CardPrintForm::LoadCardKinds() {
    kindCombo->clear();
    kindCombo->addItems(rules_.sections());
    kindCombo->setCurrentIndex(-1);  // the default layout until a kind is chosen
}

void CardPrintForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // No field chosen for this book yet: the set-up comes first.
    if (setup_.IsOpen && !setupAsked_) {
        setupAsked_ = true;
        forms::singleShot(0, this, [this] {
            if (setup_.IsOpen) forms::execModal(&setup_);
        });
    }
}

void CardPrintForm::onKind() {
    QString refusal;
    const std::optional<labelprint::CardKind> kind = rules_.kind(kindCombo->currentText(), &refusal);
    if (!kind) {
        forms::msgBox(this, refusal, forms::Buttons::Ok, forms::Icon::Exclamation);
        return;
    }
    kind_ = *kind;
    vp_.clear();
    CreateCard();
}

void CardPrintForm::onSetup() { forms::execModal(&setup_); }

void CardPrintForm::CreateCard() {
    print::PageSetup page;
    page.paperCode = kind_.papersize;
    page.orientation = kind_.orientation == 1 ? print::Orientation::Landscape : print::Orientation::Portrait;
    vp_.setPageSetup(page);
    vp_.marginLeft = kind_.marginLeft;
    vp_.marginTop = kind_.marginTop;

    DrawCard card(vp_);
    card.SetCardSize(kind_.cardWidth, kind_.cardHeigh);
    card.SetItemSize(8);
    card.SetMinDrowFont(5);
    for (int n = 1; n <= 8; ++n) {
        card.SetRowMargin(n, kItems[n - 1].rowMargin);
        card.SetValidateRows(n, kItems[n - 1].lines);
        card.SetStartFontSize(n, kItems[n - 1].startSize);
    }
    card.SetMargin(100, 100, 100, 100);
    if (rs.isEmpty()) {
        preview->refresh();
        return;
    }

    vp_.clear();
    vp_.header = u"{ }|{\\b宛名印刷}|{}"_s;
    vp_.startDoc();
    vp_.setFontName(u"ＭＳ Ｐゴシック"_s);
    vp_.penColor = QColor(128, 128, 128);
    vp_.brushColor = QColor(240, 240, 255);
    const qsizetype count =
        std::min<qsizetype>(rs.size(), setup_.basTable.Connection
                                           .scalar(u"select count(*) from address "_s + setup_.basSQLWhere)
                                           .toLongLong());
    card.Init();
    const long long columns = kind_.column;
    const long long perPage = kind_.cardsPerPage();
    QString slotKey[12];  // the column each slot prints, the same for every card
    for (int k = 0; k < 12; ++k) slotKey[k] = rowKey(rs.front(), setup_.FieldNameArray(k));
    const QString honorific = setup_.honorific();
    for (qsizetype i = 0; i < count; ++i) {
        QString slot[12];
        for (int k = 0; k < 12; ++k) {
            if (slotKey[k].isEmpty()) continue;
            const QVariant value = rs[i].value(slotKey[k]);
            if (!value.isNull()) slot[k] = value.toString();
        }
        // Whole-number division: the row of the card on its page.
        const auto column = static_cast<double>(i % columns);
        const auto row = static_cast<double>((i % perPage) / columns);
        const double x = vp_.marginLeft + (kind_.cardWidth - kind_.alternationWidth) * column;
        const double y = vp_.marginTop + (kind_.cardHeigh - kind_.alternationHeigh) * row;
        card.SetDrawData(1, card.OutputZip(slot[0]));
        card.SetDrawData(2, slot[1] + slot[2] + slot[3] + slot[4]);
        for (int n = 3; n <= 7; ++n) card.SetDrawData(n, slot[n + 2]);
        card.SetDrawData(8, slot[10] + slot[11] + honorific);
        card.OutputCard(x, y);
        if (i % perPage == perPage - 1 && count > i + 1) vp_.newPage();
    }
    vp_.endDoc();
    PrintPageNumbers();
    preview->refresh();
}

void CardPrintForm::PrintPageNumbers() {
    vp_.setFontName(u"MS Pゴシック"_s);
    vp_.setFontSize(10);
    const int pages = vp_.pageCount();
    for (int p = 1; p <= pages; ++p) {
        vp_.startOverlay(p);
        vp_.currentX = vp_.marginLeft;
        vp_.currentY = vp_.marginTop - 300;
        vp_.printText(u"ページ：%1/%2"_s.arg(p).arg(pages));
        vp_.endOverlay();
    }
}

void CardPrintForm::onPrint() { print::printOnDefaultPrinter(vp_, this); }
