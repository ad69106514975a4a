// The Word members of ReplaceText: a word processor document merged for one address.
#include "lm_merge/lm_merge.h"

#include "substitution/KeywordScan.h"
#include "lm_merge/WorkCopy.h"
#include "platform/document/Office.h"
#include "platform/forms/MessageBox.h"
#include "platform/document/WordRoutines.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The library's word processor, window and current document, shared by every ReplaceText object.
WordRoutines& word() {
    // Never destroyed: at the program's end the word processor's objects may no longer be released.
    static WordRoutines& routines = *new WordRoutines(u" は開いています。"_s);
    return routines;
}

office::Find literal(const QString& text) { return office::Find{text, false, false}; }

// The held word processor while it runs; one that was quit (by a caller or the user) is forgotten and a
// new one started, so a merge never works on an ended instance.
std::shared_ptr<office::Application> wordApp() {
    WordRoutines& w = word();
    if (!w.WordApp || !w.WordApp->isRunning()) w.WordApp = office::start();
    return w.WordApp;
}

}  // namespace

// The object's copy goes with its document (closed unsaved when still open): a copy is merged once.
void ReplaceText::dropWorkCopy() {
    if (workCopy_.isEmpty()) return;
    WordRoutines& w = word();
    try {
        if (w.WordApp && w.WordApp->isRunning())
            for (const auto& doc : w.WordApp->documents())
                if (doc->isOpen() && doc->fullName() == workCopy_) doc->close(office::Close::Discard);
    } catch (const office::Error&) {
    }
    workcopy::remove(workCopy_);
    workCopy_.clear();
}

ReplaceText::~ReplaceText() {
    // A copy whose document is still open stays until the word processor is closed or the next start.
    const auto doc = word().WordDoc;
    if (!doc || !doc->isOpen() || doc->fullName() != workCopy_) workcopy::remove(workCopy_);
}

bool ReplaceText::openMergeDocument(const QString& stored, bool visible) {
    WordRoutines& w = word();
    dropWorkCopy();
    // Nothing works on another document: a failure ends the merge here.
    const auto fail = [&](const QString& why) {
        w.WordDoc.reset();
        dropWorkCopy();
        forms::msgBox(nullptr, why, forms::Buttons::Ok, forms::Icon::None);
        return false;
    };
    try {
        auto app = wordApp();
        QString why;
        workCopy_ = workcopy::make(stored, why);
        if (workCopy_.isEmpty()) return fail(why);
        w.WordDoc = app->open(workCopy_);
        w.WordWindow = w.WordDoc;
        app->setVisible(visible);
        return true;
    } catch (const office::Error& e) {
        return fail(e.description());
    }
}

// One entry per distinct keyword of the stories, in order of first place.
void ReplaceText::collectWordKeywords(const QStringList& stories) {
    QList<KeywordEntry>& table = lm_merge::keywordTable();
    QStringList seen;
    for (const QString& story : stories)
        for (const QString& key : wordStoryKeywords(story)) {
            if (seen.contains(key)) continue;
            seen << key;
            table.append(KeywordEntry{u"T"_s, key, QString()});
        }
}

QString ReplaceText::joinedKeys() {
    QString joined;
    for (const KeywordEntry& e : lm_merge::keywordTable()) joined += e.Key;
    return joined;
}

void ReplaceText::lm_merge_word(const QString& Dbconstr, int Address_no, const QString& WordText) {
    mergeWord(WordText, [&](const QString& keys) { start_replace_Text(Dbconstr, Address_no, keys); });
}

void ReplaceText::lm_merge_word(db::Connection& Book, int Address_no, const QString& WordText) {
    mergeWord(WordText, [&](const QString& keys) { start_replace_Text(Book, Address_no, keys); });
}

void ReplaceText::mergeWord(const QString& WordText, const std::function<void(const QString& keys)>& replacePass) {
    setMergeFailed(false);
    lm_merge::keywordTable().clear();
    if (!openMergeDocument(WordText, true)) {
        setMergeFailed(true);
        return;
    }
    const std::shared_ptr<office::Document> doc = word().WordDoc;
    try {
        collectWordKeywords(doc->texts(office::Stories::All));
    } catch (const office::Error&) {
        setMergeFailed(true);
        return;
    }
    const int count = int(lm_merge::keywordTable().size());
    if (count == 0) return;
    replacePass(joinedKeys());
    const bool passFailed = mergeFailed();
    // The pass leaves one spare entry after the document's keywords.
    const QList<KeywordEntry> entries = lm_merge::keywordTable().mid(0, count);
    bool replaceFailed = false;
    for (const KeywordEntry& entry : entries) {
        try {
            if (!replaceWordKeyword(*doc, entry)) replaceFailed = true;
        } catch (const office::Error&) {
            replaceFailed = true;
        }
    }
    setMergeFailed(passFailed || replaceFailed);
}

bool ReplaceText::replaceWordKeyword(office::Document& doc, const KeywordEntry& entry) {
    const office::Find find = literal(entry.Key);
    const QString& v = entry.Value;
    const QString kind = entry.Kind.toUpper();
    if (v.isEmpty()) {
        doc.removeJoiningParagraph(find);
        return true;
    }
    if (kind == u"F"_s || kind == u"S"_s) {
        doc.replaceAll(find, v);
        return true;
    }
    if (kind != u"T"_s && kind != u"I"_s && kind != u"M"_s) return true;
    if (!QFileInfo(v).isFile()) {
        // A result file that is gone takes every place of its keyword with it: no raw keyword is left in a
        // letter that goes out. The merge counts as failed.
        doc.replaceAll(find, QString());
        return false;
    }
    if (kind == u"T"_s) doc.replaceWithTextFile(find, v, u"windows-31j"_s);
    else if (kind == u"I"_s) doc.replaceWithPicture(find, v);
    else doc.replaceWithFileLink(find, v);
    return true;
}

std::shared_ptr<office::Document> ReplaceText::lm_GetWordDoc() { return word().WordDoc; }

std::shared_ptr<office::Application> ReplaceText::lm_GetWordApp() { return wordApp(); }

void ReplaceText::close_word_app() {
    WordRoutines& w = word();
    try {
        if (w.WordApp && w.WordApp->isRunning()) w.WordApp->quit(office::Close::Discard);
    } catch (const office::Error&) {
    }
    w.WordApp.reset();
    w.WordDoc.reset();
    w.WordWindow.reset();
    workCopy_.clear();
    workcopy::removeAll();  // their documents went with the word processor
}

void ReplaceText::lm_CloseWord() {
    WordRoutines& w = word();
    if (!w.WordApp || !w.WordApp->isRunning()) return;
    for (const auto& doc : w.WordApp->documents()) {
        w.WordDoc = doc;
        if (doc->fullName().toUpper() == workCopy_.toUpper()) {
            doc->close(office::Close::Discard);
            dropWorkCopy();
            return;
        }
    }
}

bool ReplaceText::CheckWordReplace(const QString& Dbconstr, int Address_no, const QString& WordText) {
    lm_merge::keywordTable().clear();
    if (!openMergeDocument(WordText, false)) return false;
    collectWordKeywords(word().WordDoc->texts(office::Stories::Body));
    return CheckTextReplace(Dbconstr, Address_no, joinedKeys());
}

void ReplaceText::create_word_app() {
    WordRoutines& w = word();
    try {
        w.WordApp.reset();
        w.GetWordApplication();
        if (!w.WordApp) return;
        w.WordDoc = w.WordApp->add();
        w.WordApp->setVisible(true);
        w.WordWindow = w.WordApp->activeDocument();
    } catch (const office::Error&) {
    }
}

void ReplaceText::open_word_app(const QString& file_path, bool display) { word().OpenWordDocument(file_path, display); }

void ReplaceText::InsertKey(const QString& Key_Word) {
    try {
        if (word().WordWindow) word().WordWindow->typeText(Key_Word);
    } catch (const office::Error&) {
    }
}

void ReplaceText::GetActiveWord() { word().GetWordApplication(); }
