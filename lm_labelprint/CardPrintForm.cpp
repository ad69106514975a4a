/*
 * Builds the 宛名印刷 dialog: a preview of the address rows laid out as cards on a print document,
 * with a combo box of card kinds read from a rules file, a set-up button and a close button. The
 * constructor lays the rows out at once with the default kind and hands SetupForm a createCard
 * callback, which the destructor clears, so the set-up dialog can ask for a fresh layout. Choosing
 * a kind validates it through CardRules::kind before CreateCard rebuilds the document. CreateCard
 * places each row on a page grid, reuses one DrawCard for each distinct set of insets, and fills
 * the card's eight items from twelve set-up fields.
 */
#include "lm_labelprint/CardPrintForm.h"

#include "lm_labelprint/SetupForm.h"
#include "lm_labelprint/lm_labelprint.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Named.h"
#include "platform/forms/Timers.h"
#include "platform/print/PreviewWidget.h"
#include "platform/print/PrintCommand.h"
#include "platform/print/Printers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using forms::named;

namespace {

// The card's eight items: row margin, start size and allowed lines (the first item is 1).
struct Item {
    // Gap passed to DrawCard::SetRowMargin for the item; the last item uses 50, the others 10.
    int rowMargin;
    int startSize;
    // How many lines the item may wrap to; only item 2 allows two.
    int lines;
};
constexpr Item kItems[8] = {{10, 12, 1}, {10, 12, 2}, {10, 12, 1}, {10, 14, 1},
                            {10, 14, 1}, {10, 14, 1}, {10, 14, 1}, {50, 14, 1}};

// The key under which the rows hold a column (the database names columns without regard to case); ""
// when they hold none.
QString rowKey(const QVariantMap& row, const QString& column) {
    // An empty column name from the set-up means the slot prints nothing.
    if (column.isEmpty()) return {};
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) return it.key();
    return {};
}

// The space between a card's edges and its text: 100 twips, more where the card reaches into the margins
// the printer cannot print (a label sheet's outer cards), so that no text is lost there.
class CardInsets {
public:
    CardInsets(const labelprint::CardKind& kind, double pageWidth, double pageHeight, const QMarginsF& unprintable)
        : kind_(kind), printable_(unprintable.left(), unprintable.top(),
                                  pageWidth - unprintable.left() - unprintable.right(),
                                  pageHeight - unprintable.top() - unprintable.bottom()) {}

    // The insets of the card whose top-left corner is at (x, y).
    QMargins at(double x, double y) const {
        // The card's reach into the unprintable band, rounded up, but never under 100 twips and
        // never half the card's size or more. Example: printable area starting at 300 and card at
        // x = 0 gives reach 300 and inset 300; with a card width of 500 the cap makes it 249. A
        // card wholly inside the area has negative reach and gets 100.
        const auto inset = [](double reach, int size) {
            const int wanted = std::max(kCardInset, static_cast<int>(std::ceil(reach)));
            return std::min(wanted, size / 2 - 1);  // a card off the printable area keeps some width
        };
        // Each side's reach is measured outward, so the right and bottom use the card's far edges
        // against the printable rectangle's far edges.
        const double right = x + kind_.cardWidth, bottom = y + kind_.cardHeigh;
        return {inset(printable_.left() - x, kind_.cardWidth), inset(printable_.top() - y, kind_.cardHeigh),
                inset(right - printable_.right(), kind_.cardWidth), inset(bottom - printable_.bottom(), kind_.cardHeigh)};
    }

private:
    static constexpr int kCardInset = 100;
    const labelprint::CardKind& kind_;
    QRectF printable_;
};

// Gives std::map a strict ordering over insets, comparing left, top, right and bottom in turn.
struct MarginsOrder {
    bool operator()(const QMargins& a, const QMargins& b) const {
        return std::tuple(a.left(), a.top(), a.right(), a.bottom()) < std::tuple(b.left(), b.top(), b.right(), b.bottom());
    }
};

// A card of the kind with the eight items and the given insets, fitted to the document's font.
std::unique_ptr<DrawCard> makeCard(print::PrintDocument& doc, const labelprint::CardKind& kind, const QMargins& insets) {
    auto card = std::make_unique<DrawCard>(doc);
    card->SetCardSize(kind.cardWidth, kind.cardHeigh);
    card->SetItemSize(8);
    card->SetMinDrowFont(5);
    for (int n = 1; n <= 8; ++n) {
        // Items are numbered from 1, while kItems is indexed from 0.
        card->SetRowMargin(n, kItems[n - 1].rowMargin);
        card->SetValidateRows(n, kItems[n - 1].lines);
        card->SetStartFontSize(n, kItems[n - 1].startSize);
    }
    card->SetMargin(insets.left(), insets.top(), insets.right(), insets.bottom());
    // Init comes after every size, margin and font setting, so the card is set up with all of them
    // in place.
    card->Init();
    return card;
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

    // Closing rejects the dialog; printing goes through the preview's own request signal.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(setupButton, &QPushButton::clicked, this, &CardPrintForm::onSetup);
    connect(preview, &print::PreviewWidget::printRequested, this, &CardPrintForm::onPrint);
    // Lets the set-up dialog rebuild this layout; the destructor resets it, so it never points at
    // a destroyed form.
    setup_.createCard = [this] { CreateCard(); };
    LoadCardKinds();
    // Connected only after LoadCardKinds, so filling the combo does not fire onKind; index -1 (no
    // kind chosen) is ignored.
    connect(kindCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) onKind();
    });
    // The preview is given the document before the first layout, so the refresh in CreateCard has
    // something to show.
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
        // Deferred to the next event-loop pass so the dialog finishes showing before the modal
        // set-up opens; IsOpen is checked again at that moment.
        forms::singleShot(0, this, [this] {
            if (setup_.IsOpen) forms::execModal(&setup_);
        });
    }
}

void CardPrintForm::onKind() {
    QString refusal;
    const std::optional<labelprint::CardKind> kind = rules_.kind(kindCombo->currentText(), &refusal);
    // A refused kind keeps the previous kind_ and layout; only the message explains why.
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
    // Orientation 1 is landscape; CardRules::kind accepts only 0 or 1.
    page.orientation = kind_.orientation == 1 ? print::Orientation::Landscape : print::Orientation::Portrait;
    vp_.setPageSetup(page);
    vp_.marginLeft = kind_.marginLeft;
    vp_.marginTop = kind_.marginTop;

    // With no rows the page setup still applies and the preview refreshes, but the document is not
    // restarted.
    if (rs.isEmpty()) {
        preview->refresh();
        return;
    }

    vp_.clear();
    vp_.startDoc();
    vp_.setFontName(u"ＭＳ Ｐゴシック"_s);
    vp_.penColor = QColor(128, 128, 128);
    vp_.brushColor = QColor(240, 240, 255);
    // Prints no more cards than the address table reports under the set-up's where clause, nor
    // more than the rows held.
    const qsizetype count =
        std::min<qsizetype>(rs.size(), setup_.basTable.Connection
                                           .scalar(u"select count(*) from address "_s + setup_.basSQLWhere)
                                           .toLongLong());
    const CardInsets insets(kind_, vp_.pageWidth(), vp_.pageHeight(),
                            print::printableMargins(print::defaultPrinter(), page));
    std::map<QMargins, std::unique_ptr<DrawCard>, MarginsOrder> cards;  // one per distinct inset
    const long long columns = kind_.column;
    const long long perPage = kind_.cardsPerPage();
    QString slotKey[12];  // the column each slot prints, the same for every card
    // Column keys are looked up once, in the first row; rs is known to be non-empty here.
    for (int k = 0; k < 12; ++k) slotKey[k] = rowKey(rs.front(), setup_.FieldNameArray(k));
    const QString honorific = setup_.honorific();
    for (qsizetype i = 0; i < count; ++i) {
        QString slot[12];
        for (int k = 0; k < 12; ++k) {
            if (slotKey[k].isEmpty()) continue;
            const QVariant value = rs[i].value(slotKey[k]);
            // Null values stay empty strings, so concatenated items just skip them.
            if (!value.isNull()) slot[k] = value.toString();
        }
        // Whole-number division: the row of the card on its page.
        const auto column = static_cast<double>(i % columns);
        // Example: 2 columns, 10 cards per page, i = 7 gives column 1 and row (7 % 10) / 2 = 3.
        const auto row = static_cast<double>((i % perPage) / columns);
        // Cards step by their size minus the alternation, so a positive alternation makes
        // neighbours overlap.
        const double x = vp_.marginLeft + (kind_.cardWidth - kind_.alternationWidth) * column;
        const double y = vp_.marginTop + (kind_.cardHeigh - kind_.alternationHeigh) * row;
        // Cards with the same insets share one DrawCard; only cards near the unprintable edges
        // need another.
        std::unique_ptr<DrawCard>& drawn = cards[insets.at(x, y)];
        if (!drawn) drawn = makeCard(vp_, kind_, insets.at(x, y));
        DrawCard& card = *drawn;
        // Item 1 is the zip code, formatted by the card; item 2 joins slots 1 to 4.
        card.SetDrawData(1, card.OutputZip(slot[0]));
        card.SetDrawData(2, slot[1] + slot[2] + slot[3] + slot[4]);
        // Items 3 to 7 take slots 5 to 9 one for one.
        for (int n = 3; n <= 7; ++n) card.SetDrawData(n, slot[n + 2]);
        card.SetDrawData(8, slot[10] + slot[11] + honorific);
        card.OutputCard(x, y);
        // A new page starts after a page's last slot only when more rows remain, so no empty page
        // trails the document.
        if (i % perPage == perPage - 1 && count > i + 1) vp_.newPage();
    }
    vp_.endDoc();
    preview->refresh();
}

void CardPrintForm::onPrint() { print::printOnDefaultPrinter(vp_, this); }
