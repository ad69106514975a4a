#include "webloom/PageEditor.h"

#include "platform/files/WholeFile.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Named.h"
#include "platform/text/Cp932.h"
#include "webloom/PageHtml.h"
#include "webloom/PageView.h"
#include "webloom/WlmFile.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyle>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>

using namespace Qt::StringLiterals;
using forms::named;

// startHidden_ is read by windowId and comeForward; the constructor itself shows nothing.
PageEditor::PageEditor(bool startHidden) : startHidden_(startHidden) {
    setObjectName(u"PageEditor"_s);
    setWindowTitle(u"ウェブルーム"_s);
    setFont(QFont(u"VL Gothic"_s, 9));
    page = new PageView(this);
    source = named(new QPlainTextEdit(this), u"sourceView"_s);
    source->setLineWrapMode(QPlainTextEdit::NoWrap);
    views_ = new QStackedWidget(this);
    // The page is added first, so it is the view a new window shows.
    views_->addWidget(page);
    views_->addWidget(source);
    setCentralWidget(views_);
    buildToolBar();
    // currentCharFormatChanged covers char formats; cursorPositionChanged also catches a move into
    // a paragraph with the same char format but another heading level, which is a block format.
    connect(page, &QTextEdit::currentCharFormatChanged, this, &PageEditor::updateButtons);
    connect(page, &QTextEdit::cursorPositionChanged, this, &PageEditor::updateButtons);
    resize(800, 600);
}

void PageEditor::buildToolBar() {
    QToolBar* bar = named(addToolBar(u"編集"_s), u"toolBar"_s);
    bar->setMovable(false);
    headingBox = named(new QComboBox(bar), u"headingBox"_s);
    headingBox->addItems({u"本文"_s, u"見出し1"_s, u"見出し2"_s, u"見出し3"_s});
    bar->addWidget(headingBox);
    // activated fires only for a choice made in the box, not for setCurrentIndex, so updateButtons
    // can move the box to the caret's level without applying a heading again.
    connect(headingBox, &QComboBox::activated, this, &PageEditor::setHeading);
    // Each action gets an object name to be found by; only the on/off ones are checkable.
    const auto add = [&](const QString& name, const QString& caption, bool checkable) {
        QAction* a = named(bar->addAction(caption), name);
        a->setCheckable(checkable);
        return a;
    };
    boldAction = add(u"boldAction"_s, u"太字"_s, true);
    italicAction = add(u"italicAction"_s, u"斜体"_s, true);
    colorAction = add(u"colorAction"_s, u"文字色"_s, false);
    bar->addSeparator();
    bulletAction = add(u"bulletAction"_s, u"箇条書き"_s, false);
    numberAction = add(u"numberAction"_s, u"番号付き"_s, false);
    bar->addSeparator();
    linkAction = add(u"linkAction"_s, u"リンク"_s, false);
    imageAction = add(u"imageAction"_s, u"画像"_s, false);
    tableAction = add(u"tableAction"_s, u"表"_s, false);
    bar->addSeparator();
    sourceAction = add(u"sourceAction"_s, u"ソース"_s, true);

    // For a checkable action, triggered passes the new checked state.
    connect(boldAction, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(italicAction, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(colorAction, &QAction::triggered, this, &PageEditor::onColor);
    // createList makes the caret's paragraph the first item of a new list.
    connect(bulletAction, &QAction::triggered, this, [this] { page->textCursor().createList(QTextListFormat::ListDisc); });
    connect(numberAction, &QAction::triggered, this,
            [this] { page->textCursor().createList(QTextListFormat::ListDecimal); });
    connect(linkAction, &QAction::triggered, this, &PageEditor::onLink);
    connect(imageAction, &QAction::triggered, this, &PageEditor::onImage);
    connect(tableAction, &QAction::triggered, this, &PageEditor::onTable);
    // toggled, not triggered, so the setChecked in leaveSource also switches the view and parses
    // the source back.
    connect(sourceAction, &QAction::toggled, this, &PageEditor::showSource);
}

// With no selection the format goes to the whole word at the caret; mergeCurrentCharFormat also
// sets it for text typed next, so bold at an empty caret applies to what follows.
void PageEditor::mergeFormat(const QTextCharFormat& format) {
    QTextCursor cursor = page->textCursor();
    if (!cursor.hasSelection()) cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    page->mergeCurrentCharFormat(format);
    page->setFocus();
}

// level is the box's index: 0 is body text, 1 to 3 are headings. The edit block makes the block
// format and the look one undo step.
void PageEditor::setHeading(int level) {
    QTextCursor cursor = page->textCursor();
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    block.setHeadingLevel(level);
    cursor.setBlockFormat(block);
    // The heading's look goes with it, so the page shows what the HTML says.
    static constexpr int kSizes[] = {0, 18, 15, 12};
    QTextCharFormat look;
    look.setFontWeight(level > 0 ? QFont::Bold : QFont::Normal);
    // For level 2 the look is bold at 15 points; kSizes[0] is never read, since body text drops
    // its point size instead and takes the document's default again.
    if (level > 0) look.setFontPointSize(kSizes[level]);
    else look.setProperty(QTextFormat::FontPointSize, QVariant());
    // This local cursor selects the whole paragraph to give it the look; the page's own cursor and
    // selection stay as they were.
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.mergeCharFormat(look);
    cursor.endEditBlock();
    // So text typed next at the caret keeps the heading's look.
    page->mergeCurrentCharFormat(look);
    page->setFocus();
}

void PageEditor::onColor() {
    const QColor color = QColorDialog::getColor(page->textColor(), this, u"文字色"_s);
    // An invalid colour means the dialog was cancelled.
    if (!color.isValid()) return;
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void PageEditor::onLink() {
    QString address;
    // Cancel, or an empty or blank address, leaves the page alone.
    if (!forms::getText(this, u"リンク"_s, u"リンク先のアドレス"_s, &address) || address.trimmed().isEmpty()) return;
    QTextCursor cursor = page->textCursor();
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(address.trimmed());
    // The anchor is given a link's colour and underline here, so it shows as a link while being
    // edited.
    link.setForeground(QColor(0, 0, 238));
    link.setFontUnderline(true);
    // Selected text becomes the link; with no selection the trimmed address is typed in as its own
    // text.
    if (cursor.hasSelection()) cursor.mergeCharFormat(link);
    else cursor.insertText(address.trimmed(), link);
}

void PageEditor::onImage() {
    const QString path = forms::getOpenFileName(
        this, {u"画像"_s, QString(), u"画像ファイル|*.png;*.jpg;*.jpeg;*.gif;*.bmp|すべてのファイル|*"_s, QString()});
    if (path.isEmpty()) return;
    QTextImageFormat image;
    // The absolute path names the file whatever the working folder is.
    image.setName(QFileInfo(path).absoluteFilePath());
    page->textCursor().insertImage(image);
}

void PageEditor::onTable() {
    QString size = u"2x2"_s;
    if (!forms::getText(this, u"表"_s, u"行x列"_s, &size)) return;
    // The size is asked as rows x columns: "2x3" gives 2 rows of 3 cells, and "3 x 4" works since
    // the parts are trimmed. A missing or non-numeric part reads as 0, so "x5" (one part: 5 rows,
    // 0 columns) is dropped; over 100 rows or 20 columns is dropped too, without a message.
    const QStringList parts = size.split(u'x', Qt::SkipEmptyParts);
    const int rows = parts.value(0).trimmed().toInt();
    const int columns = parts.value(1).trimmed().toInt();
    if (rows < 1 || columns < 1 || rows > 100 || columns > 20) return;
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(4);
    format.setCellSpacing(0);
    format.setBorderCollapse(true);
    // The caret goes into the first cell, ready for its text.
    QTextCursor cursor = page->textCursor();
    // insertTable leaves this copy of the cursor in the first cell; setTextCursor hands it to the
    // page.
    cursor.insertTable(rows, columns, format);
    page->setTextCursor(cursor);
    page->setFocus();
}

void PageEditor::updateButtons() {
    const QTextCharFormat f = page->currentCharFormat();
    // Bold shows from weight 700 up, so heavier weights count too.
    boldAction->setChecked(f.fontWeight() >= QFont::Bold);
    italicAction->setChecked(f.fontItalic());
    // Headings 4 to 6, which HTML can bring in, show as 見出し3: qBound(0, 5, 3) is 3.
    headingBox->setCurrentIndex(qBound(0, page->textCursor().blockFormat().headingLevel(), 3));
}

void PageEditor::showSource(bool on) {
    if (on) {
        // The source shows the page HTML, the questionnaire form included when an address is set.
        source->setPlainText(pagehtml::fromDocument(page->toHtml(), questionnaireAddress_));
        views_->setCurrentWidget(source);
    } else {
        // Going back, the text is parsed as the document again with the form left out, and the
        // caret goes to the end.
        page->setHtml(pagehtml::toDocument(source->toPlainText()));
        page->moveCursor(QTextCursor::End);
        views_->setCurrentWidget(page);
    }
    // The formatting controls act only on the page, so they are off while the source shows; the
    // source action stays on to get back.
    headingBox->setEnabled(!on);
    for (QAction* a : {boldAction, italicAction, colorAction, bulletAction, numberAction, linkAction, imageAction, tableAction})
        a->setEnabled(!on);
}

void PageEditor::leaveSource() {
    // setChecked emits toggled, which runs showSource(false); when the page already shows, nothing
    // happens.
    if (sourceAction->isChecked()) sourceAction->setChecked(false);
}

QString PageEditor::pageHtml() {
    // While the source shows, its text is returned as typed, not parsed and rebuilt.
    if (sourceAction->isChecked()) return source->toPlainText();
    return pagehtml::fromDocument(page->toHtml(), questionnaireAddress_);
}

void PageEditor::insertText(const QString& text) {
    leaveSource();
    page->insertPlainText(text);
}

void PageEditor::insertImageObject(const QString& keyword) {
    leaveSource();
    QTextImageFormat image;
    // The keyword itself names the picture; PageView draws a placeholder for names that start with
    // "{{".
    image.setName(keyword);
    page->textCursor().insertImage(image);
}

void PageEditor::insertMediaObject(const QString& keyword) {
    leaveSource();
    QTextImageFormat media;
    // The prefix marks the picture as multimedia, which fromDocument writes as an <embed>.
    media.setName(pagehtml::kMediaPrefix + keyword);
    page->textCursor().insertImage(media);
}

bool PageEditor::saveDocument(const QString& path) {
    leaveSource();
    if (path.isEmpty()) return false;
    // The file keeps the document's own HTML, not the page HTML, with the address apart; the form
    // is built again from the address. The modified flag is cleared only after a whole write.
    if (!wlmfile::write(path, {page->toHtml(), questionnaireAddress_})) return false;
    page->document()->setModified(false);
    return true;
}

bool PageEditor::writeHtml(const QString& path) {
    leaveSource();
    if (path.isEmpty()) return false;
    // Characters Shift-JIS lacks go in as numeric references, which every mail program shows.
    const QByteArray bytes = text::toCp932Html(pageHtml());
    // As with the document, a write that fails leaves the earlier file unchanged.
    return files::replaceWhole(path, bytes, files::Replaced::AsBefore);
}

bool PageEditor::openDocument(const QString& path) {
    // Leaving the source first keeps an old source text from replacing the opened page at the next
    // toggle.
    leaveSource();
    const std::optional<wlmfile::Document> document = wlmfile::read(path);
    // An unreadable or foreign file leaves the page and the address as they were.
    if (!document) return false;
    page->setHtml(document->html);
    questionnaireAddress_ = document->questionnaireAddress;
    page->document()->setModified(false);
    page->moveCursor(QTextCursor::End);
    return true;
}

void PageEditor::setQuestionnaireAddress(const QString& address) { questionnaireAddress_ = address; }

// winId() gives the native handle; a hidden editor answers 0 without asking for one.
quint64 PageEditor::windowId() { return startHidden_ ? 0 : static_cast<quint64>(winId()); }

void PageEditor::comeForward() {
    if (startHidden_) return;
    // showNormal restores a minimized window, then raise and activateWindow put it in front.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}
