/*
 * Implements the in-memory office suite that tests drive in place of the real one. FakeApplication
 * owns every document and workbook it creates and tracks the active document through a weak
 * reference. Documents and workbooks keep a reference back to it and check its running flag in
 * most calls, so once it quits those calls throw. Every document edit funnels through one
 * regular-expression replace over all stories, which counts matches and marks the document
 * modified. FakeProvider hands out the running application, and FakeOfficeScope installs a
 * provider for its own lifetime.
 */
#include "platform/document/testing/FakeOffice.h"

#include "platform/text/Cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace office::testing {

FakeDocument::FakeDocument(FakeApplication& app, QString file, QStringList stories)
    : app_(app), file_(std::move(file)), stories_(std::move(stories)) {
    // A document always has at least one story, so stories_[0] (the body) exists for typeText,
    // texts and printOut, even in a new empty document.
    if (stories_.isEmpty()) stories_.append(QString());
}

// An unsaved document has no path and gets a fixed default name.
QString FakeDocument::path() const { return file_.isEmpty() ? QString() : QFileInfo(file_).absolutePath(); }
QString FakeDocument::name() const { return file_.isEmpty() ? u"文書1"_s : QFileInfo(file_).fileName(); }

// The application is checked first, so after quit a closed document reports Failed rather than
// NoDocument.
void FakeDocument::check() const {
    if (!app_.running_) throw Error(Failed, u"アプリケーションは終了しています。"_s);
    if (!open_) throw Error(NoDocument, u"文書は閉じられています。"_s);
}

void FakeDocument::typeText(const QString& text) {
    check();
    // Only the first occurrence in the body is replaced; if the selection is no longer in the
    // body, the text is appended instead. For example, body "abc" with selection "b" and typed "X"
    // gives "aXc".
    if (!selection_.isEmpty() && stories_[0].contains(selection_))
        stories_[0].replace(stories_[0].indexOf(selection_), selection_.size(), text);
    else
        stories_[0].append(text);
    // The selection is used by one typing only, so the next call appends.
    selection_.clear();
    modified_ = true;
}

QStringList FakeDocument::texts(Stories stories) const {
    check();
    // Body returns story 0 alone; any other value returns every story.
    return stories == Stories::Body ? QStringList{stories_[0]} : stories_;
}

// Builds each story anew from the text between matches plus the callback's result; escaping makes
// a non-regex Find literal. For example, "a-b-a" with text "a" and a callback returning "Z"
// matches at 0 and 4, giving "Z-b-Z" and a count of 2.
int FakeDocument::replace(const Find& find, const std::function<QString(const QString&)>& with) {
    check();
    const QRegularExpression pattern(find.regularExpression ? find.text : QRegularExpression::escape(find.text),
                                     find.matchCase ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
    int count = 0;
    for (QString& story : stories_) {
        QString out;
        qsizetype at = 0;
        for (auto it = pattern.globalMatch(story); it.hasNext();) {
            const auto m = it.next();
            out += story.mid(at, m.capturedStart() - at) + with(m.captured());
            at = m.capturedEnd();
            ++count;
        }
        // The tail after the last match is kept, so a story with no match is copied unchanged.
        story = out + story.mid(at);
    }
    // Any match sets modified, even when the replacement equals the matched text.
    if (count > 0) modified_ = true;
    return count;
}

int FakeDocument::replaceAll(const Find& find, const QString& replacement) {
    return replace(find, [&](const QString&) { return replacement; });
}

int FakeDocument::removeJoiningParagraph(const Find& find) {
    Find joined = find;
    joined.regularExpression = true;
    // The optional trailing newline removes the paragraph break too, so "foo\nbar" with Find "foo"
    // becomes "bar".
    joined.text = (find.regularExpression ? find.text : QRegularExpression::escape(find.text)) + u"\n?"_s;
    return replace(joined, [](const QString&) { return QString(); });
}

int FakeDocument::replaceWithTextFile(const Find& find, const QString& file, const QString& encoding) {
    // The file is read before replace runs its check, so a missing file throws Failed even on a
    // closed document.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw Error(Failed, file + u" を開けません。"_s);
    const QByteArray bytes = f.readAll();
    // Only the exact name "windows-31j" decodes as CP932; every other encoding is read as UTF-8.
    const QString text = encoding == u"windows-31j"_s ? text::fromCp932(bytes) : QString::fromUtf8(bytes);
    return replace(find, [&](const QString&) { return text; });
}

int FakeDocument::replaceWithPicture(const Find& find, const QString& file) {
    if (!QFileInfo(file).isFile()) throw Error(Failed, file + u" がありません。"_s);
    // The picture becomes a text marker, and the file must exist as a regular file;
    // replaceWithFileLink does not check its file.
    return replace(find, [&](const QString&) -> QString { return u"[picture:"_s + file + u"]"_s; });
}

int FakeDocument::replaceWithFileLink(const Find& find, const QString& file) {
    return replace(find, [&](const QString&) -> QString { return u"[link:"_s + file + u"]"_s; });
}

void FakeDocument::write(const QString& file) const {
    QFile f(file);
    // failSave fails before the file is opened, so an existing file is left untouched.
    if (app_.failSave || !f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(Failed, file + u" に保存できません。"_s);
    // Stories are joined by form feeds, the same format open splits back into stories.
    f.write(stories_.join(u'\f').toUtf8());
}

void FakeDocument::save() {
    check();
    // An unnamed document can only be saved with saveAs.
    if (file_.isEmpty()) throw Error(NoDocument, u"文書に名前がありません。"_s);
    write(file_);
    modified_ = false;
}

void FakeDocument::saveAs(const QString& file) {
    check();
    write(file);
    // The name changes only after a successful write; a failed write leaves the name and modified
    // flag as they were.
    file_ = QFileInfo(file).absoluteFilePath();
    modified_ = false;
}

void FakeDocument::exportPdf(const QString& file) {
    check();
    QPdfWriter pdf(file);
    QTextDocument text;
    text.setPlainText(stories_.join(u'\n'));
    text.print(&pdf);
}

void FakeDocument::printOut(const QString& title) {
    check();
    app_.printed.append(app_.printer_ + u'|' + stories_[0]);
    app_.printTitles.append(title);
}

void FakeDocument::close(Close how) {
    check();
    // If saving throws (no name, or failSave), the document stays open.
    if (how == Close::Save) save();
    if (how == Close::AskUser && modified_) return;  // nobody here to answer: it stays open
    open_ = false;
}

void FakeApplication::check() const {
    if (!running_) throw Error(Failed, u"アプリケーションは終了しています。"_s);
}

void FakeApplication::setVisible(bool visible) {
    check();
    visible_ = visible;
}

std::vector<std::shared_ptr<Document>> FakeApplication::documents() {
    check();
    std::vector<std::shared_ptr<Document>> open;
    for (const auto& d : docs_)
        if (d->isOpen()) open.push_back(d);
    return open;
}

std::shared_ptr<Document> FakeApplication::open(const QString& file) {
    check();
    const QString full = QFileInfo(file).absoluteFilePath();
    // Reopening an open file, compared by absolute path, activates and returns the same object
    // without rereading the file.
    for (const auto& d : docs_)
        if (d->isOpen() && d->file() == full) {
            active_ = d;
            return d;
        }
    QFile f(file);
    // failOpen is matched against the path as given, not against the absolute path.
    if (failOpen.contains(file) || !f.open(QIODevice::ReadOnly))
        throw Error(Failed, file + u" を開けません。"_s);
    auto doc = std::make_shared<FakeDocument>(*this, full, QString::fromUtf8(f.readAll()).split(u'\f'));
    docs_.push_back(doc);
    active_ = doc;
    return doc;
}

std::shared_ptr<Document> FakeApplication::add() {
    check();
    auto doc = std::make_shared<FakeDocument>(*this, QString(), QStringList{});
    docs_.push_back(doc);
    active_ = doc;
    return doc;
}

std::shared_ptr<Document> FakeApplication::activeDocument() {
    check();
    if (auto doc = active_.lock(); doc && doc->isOpen()) return doc;
    // If the active document is gone or closed, the most recently added open document is returned.
    for (auto it = docs_.rbegin(); it != docs_.rend(); ++it)
        if ((*it)->isOpen()) return *it;
    throw Error(NoDocument, u"文書が開いていません。"_s);
}

std::shared_ptr<Workbook> FakeApplication::addWorkbook() {
    check();
    if (!spreadsheet) throw Error(NotInstalled, u"ブックの作成には LibreOffice Calc が必要です。"_s);
    auto book = std::make_shared<FakeWorkbook>(*this);
    workbooks.push_back(book);
    return book;
}

void FakeWorkbook::check() const {
    if (!app_.running_) throw Error(Failed, u"アプリケーションは終了しています。"_s);
    if (!open_) throw Error(NoDocument, u"ブックは閉じられています。"_s);
}

void FakeWorkbook::setSheetName(const QString& name) {
    check();
    sheetName = name;
}

// For example, setCells(2, 1, {{x, y}}) grows cells to three rows and makes row 2 [invalid, x, y];
// cells beyond the written range are kept.
void FakeWorkbook::setCells(int row, int column, const std::vector<QVariantList>& rows) {
    check();
    if (row < 0 || column < 0) throw Error(Failed, u"セルの位置が正しくありません。"_s);
    for (size_t r = 0; r < rows.size(); ++r) {
        const size_t at = size_t(row) + r;
        if (cells.size() <= at) cells.resize(at + 1);
        QVariantList& line = cells[at];
        while (line.size() < column + rows[r].size()) line.append(QVariant());
        for (qsizetype c = 0; c < rows[r].size(); ++c) line[column + c] = rows[r][c];
    }
}

void FakeWorkbook::saveAs(const QString& file) {
    check();
    if (app_.failSave) throw Error(Failed, u"保存できません: "_s + file);
    // An empty text leaves its cell empty, as an invalid value does.
    auto filled = [](const QVariant& v) { return v.isValid() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty()); };
    // The row and column limits apply only to filled cells, so invalid padding past column 255
    // passes.
    for (size_t r = 0; r < cells.size(); ++r)
        for (qsizetype c = 0; c < cells[r].size(); ++c)
            if (filled(cells[r][c]) && (r >= 65536 || c >= 256))
                throw Error(Failed, u"Excel 97-2003 のブックの 1 シートは 65,536 行、256 列までです。"_s);
    for (const QVariantList& line : cells)
        for (const QVariant& v : line)
            if (v.typeId() == QMetaType::QString && v.toString().size() > 32767)
                throw Error(Failed, u"Excel 97-2003 のブックのセルは 32,767 文字までです。"_s);
    QFile out(file);
    // Nothing is written until both limits pass.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw Error(Failed, out.errorString());
    QString text = sheetName + u'\n';
    for (const QVariantList& line : cells) {
        QStringList texts;
        for (const QVariant& v : line) texts << v.toString();
        text += texts.join(u'\t') + u'\n';
    }
    out.write(text.toUtf8());
}

void FakeWorkbook::close() {
    check();
    open_ = false;
}

void FakeApplication::setActivePrinter(const QString& printer) {
    check();
    // An empty name is always refused; with no printers list, any other name is accepted.
    if (printer.isEmpty() || (!printers.isEmpty() && !printers.contains(printer)))
        throw Error(Failed, u"プリンタ "_s + printer + u" はありません。"_s);
    printer_ = printer;
}

void FakeApplication::quit(Close how) {
    check();
    // Recorded even when a modified document makes quit return early.
    lastQuit = how;
    for (const auto& d : docs_)
        if (d->isOpen() && how == Close::AskUser && d->isModified()) return;  // nobody answers: it stays
    // closeByUser marks each document closed directly, without check or save.
    for (const auto& d : docs_) d->closeByUser();
    for (const auto& book : workbooks) book->open_ = false;
    running_ = false;
}

std::shared_ptr<FakeDocument> FakeApplication::fake(const std::shared_ptr<Document>& doc) const {
    // Returns null for a Document that is not a FakeDocument, so activate with one clears the
    // active document.
    return std::dynamic_pointer_cast<FakeDocument>(doc);
}

void FakeApplication::activate(const std::shared_ptr<Document>& doc) { active_ = fake(doc); }

std::shared_ptr<Application> FakeProvider::running() {
    // Throws both before the first start and after the application has quit.
    if (!app || !app->isRunning()) throw Error(NotRunning, u"起動していません。"_s);
    return app;
}

std::shared_ptr<Application> FakeProvider::start() {
    if (!installed) throw Error(NotInstalled, u"文書の編集には LibreOffice Writer が必要です。"_s);
    // A running application is reused; starts counts only newly made ones.
    if (app && app->isRunning()) return app;
    app = std::make_shared<FakeApplication>();
    ++starts;
    return app;
}

void FakeProvider::shutdown() {
    // Discards any changes; does nothing when no application runs.
    if (app && app->isRunning()) app->quit(Close::Discard);
}

FakeOfficeScope::FakeOfficeScope() : provider_(std::make_shared<FakeProvider>()) { office::setProvider(provider_); }
// Resets the provider to null rather than restoring any earlier one.
FakeOfficeScope::~FakeOfficeScope() { office::setProvider(nullptr); }

}  // namespace office::testing
