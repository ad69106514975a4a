#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <memory>

#include "lm_merge/lm_merge_export.h"

class MergeEngine;
namespace db {
class Connection;
}
namespace office {
class Application;
class Document;
}  // namespace office

// One entry of the library-wide keyword table: what the last pass of a ReplaceText object found for
// the keyword at that index (Kind "F" field, "S" fixed text or unresolved, "T" text file, "I" image,
// "M" multimedia; Value the text or path). The Word merge fills Key.
struct KeywordEntry {
    QString Kind;
    QString Key;
    QString Value;
};

namespace lm_merge {
// Shared by every ReplaceText object of the process; Email_preview never touches it.
LM_MERGE_EXPORT QList<KeywordEntry>& keywordTable();
// The private copies the Word merges work on (README, "Work copies"). Removes those of processes that no
// longer run (a killed run or program), for a run's and the program's start; a running process's stay.
LM_MERGE_EXPORT void removeEndedWorkCopies();
// Removes every copy this process still has, a document open on it or not: for the program's end, once
// its word processor is gone.
LM_MERGE_EXPORT void removeOwnWorkCopies();
// Why a merge would refuse the stored document (missing, no regular file, beyond what a document may weigh,
// the open book), as "<file>\n<why>"; "" when it can be copied. Asks nothing of the word processor, so a run
// refuses an unfit document once before it starts rather than at every address.
LM_MERGE_EXPORT QString documentRefusal(const QString& stored);
}  // namespace lm_merge

// The text path both classes share. Merges the {{keyword}} of a text for one address of a book: field
// names give the address's value, substitution definition titles the value their decision tree chooses.
// One object keeps its connection, prepared statements and keyword look-ups for its lifetime (one run).
// ReplaceText reads an address once for consecutive merges of that address (the parts of one message);
// Email_preview reads it afresh at every call.
class LM_MERGE_EXPORT KeywordMerge {
  public:
    KeywordMerge(const KeywordMerge&) = delete;
    KeywordMerge& operator=(const KeywordMerge&) = delete;

    // The text merged line by line (CR LF), lines left empty by their keywords dropped.
    QString lm_merge_Text(const QString& Dbname, int Address_no, const QString& Text);
    // The same for an HTML content: what is read from the address's fields goes in as text (& < > " '
    // escaped), so it can add no markup; the content and a definition's own text, file and paths stay
    // as written, being the author's HTML.
    QString lm_merge_Html(const QString& Dbname, int Address_no, const QString& Html);
    // One pass over the whole text; on a failure the text comes back unchanged.
    QString start_replace_Text(const QString& Dbconstr, int Address_no, const QString& Text);
    // The same three on the caller's open connection to the book (a run's, through which it reads and
    // writes the job): the object opens none of its own. The connection must outlive the object. A
    // connection that is not open fails the merge (mergeFailed) instead of throwing.
    QString lm_merge_Text(db::Connection& Book, int Address_no, const QString& Text);
    QString lm_merge_Html(db::Connection& Book, int Address_no, const QString& Html);
    QString start_replace_Text(db::Connection& Book, int Address_no, const QString& Text);
    // Whether every keyword is a field name or a definition title; "Error......" for the first that is not.
    bool CheckTextReplace(const QString& Dbconstr, int Address_no, const QString& Text);

    // True when the last lm_merge_Text, start_replace_Text or lm_merge_word met a failure: a pass that came back
    // unmerged, a definition whose tables or files could not be read. The text result is the same as
    // without this member; a run must not record such a merge as sent.
    bool mergeFailed() const;
    // Each keyword token ("{{name}}") the last merge replaced and the text it wrote there (escaped where the
    // merge escapes), in the order replaced; a token met on several lines is listed for each. A caller that
    // knows where the tokens stand in the text can tell where each value went.
    const QList<std::pair<QString, QString>>& lastReplacements() const;

  protected:
    enum class Kind { Send, Preview };
    void setMergeFailed(bool failed);
    explicit KeywordMerge(Kind kind);
    ~KeywordMerge();

  private:
    std::unique_ptr<MergeEngine> engine_;
};

// The merge of the send runs: yields to the event loop while it merges and fills the keyword table. A
// book that cannot be opened throws db::Error.
class LM_MERGE_EXPORT ReplaceText : public KeywordMerge {
  public:
    ReplaceText();
    ~ReplaceText();

    // The Word merge. The library's word processor and its current document are shared by every object
    // of the library. lm_merge_word opens a private copy of the document at WordText (never the file itself,
    // so no lock file beside it can stop the merge), merges its keywords (every story) for the address and
    // leaves the merged copy open, unsaved and current; the file is unchanged. The object's next merge,
    // lm_CloseWord and close_word_app close and remove its copy.
    // mergeFailed() tells whether it failed (a document not opened, a failed pass or replacement).
    void lm_merge_word(const QString& Dbconstr, int Address_no, const QString& WordText);
    // The same on the caller's open connection to the book.
    void lm_merge_word(db::Connection& Book, int Address_no, const QString& WordText);
    std::shared_ptr<office::Document> lm_GetWordDoc();
    // The library's word processor, started when none is held.
    std::shared_ptr<office::Application> lm_GetWordApp();
    // Quits the library's word processor and forgets it; failures are ignored.
    void close_word_app();
    // Closes, unsaved, the document of the last merge (or check) and removes its copy.
    void lm_CloseWord();
    bool CheckWordReplace(const QString& Dbconstr, int Address_no, const QString& WordText);
    void create_word_app();
    void open_word_app(const QString& file_path, bool display);
    void InsertKey(const QString& Key_Word);
    void GetActiveWord();

  private:
    // The Word merge with the pass over the document's keywords done by replacePass.
    void mergeWord(const QString& WordText, const std::function<void(const QString& keys)>& replacePass);
    // Opens a private copy of the stored document (WorkCopy.h); false (told) when there is none.
    bool openMergeDocument(const QString& stored, bool visible);
    void dropWorkCopy();
    void collectWordKeywords(const QStringList& stories);
    static QString joinedKeys();
    // False when the keyword's result file is gone (its places are emptied).
    bool replaceWordKeyword(office::Document& doc, const KeywordEntry& entry);

    QString workCopy_;  // the copy the current merge works on
};

// The same merge for the mail preview: no yielding to the event loop, no keyword table, no messages
// from the condition tests, and numeric conditions compared as decimals (the send compares whole
// numbers, rounded half to even). A book that cannot be opened gives the text unchanged.
class LM_MERGE_EXPORT Email_preview : public KeywordMerge {
  public:
    Email_preview();
};
