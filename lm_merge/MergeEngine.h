#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "lm_merge/AddressValues.h"
#include "lm_merge/ConditionTest.h"
#include "substitution/KeywordScan.h"
#include "substitution/ReplaceStore.h"
#include "platform/db/Connection.h"

// The substitution passes behind ReplaceText and Email_preview. One engine keeps its connection (its own,
// opened from a connection string, or the caller's), the keywords' look-ups and the definitions' trees for
// its lifetime; the address row is read per call.
class MergeEngine {
  public:
    enum class Mode {
        Send,     // yields while it merges, fills the keyword table, shows the condition test's message
        Preview,  // none of these; numbers compared as decimals
    };
    // What the merged text is: in HTML, address values are escaped as they go in.
    enum class Markup { Text, Html };
    explicit MergeEngine(Mode mode);

    QString mergeText(const QString& connectionString, int addressNo, const QString& text, Markup markup);
    QString replaceOnce(const QString& connectionString, int addressNo, const QString& text);
    // The same on the caller's open connection, which must outlive the engine or its next book.
    QString mergeText(db::Connection& book, int addressNo, const QString& text, Markup markup);
    QString replaceOnce(db::Connection& book, int addressNo, const QString& text);
    bool checkText(const QString& connectionString, const QString& text);
    bool failed() const { return failed_; }
    void setFailed(bool failed) { failed_ = failed; }
    const QList<std::pair<QString, QString>>& replacements() const { return replacements_; }

  private:
    // What one keyword of a pass comes to. Each name is resolved once a pass, then written at every place
    // the scan found it.
    struct Resolution {
        std::optional<QString> written;  // what replaces the keyword; none: it stays as written
        bool lineRule = false;           // empty, it takes its own line with it where it stands alone on one
        QString kind;                    // the keyword table's Kind; none written when empty
        QString value;                   // its Value
        bool valueIsKey = false;         // Value is the entry's own Key (an unknown keyword)
    };

    // Opens the book; false when the preview cannot open it.
    bool begin(const QString& connectionString, int addressNo);
    // The same on the caller's open connection.
    void begin(db::Connection& book, int addressNo);
    // Forgets the address read before, unless a send merges the same one again.
    void beginAddress(int addressNo);
    QString mergeLines(const QString& text, Markup markup);
    QString pass(const QString& text);
    Resolution resolve(const QString& name);
    // The text with each keyword the scan found written as resolved, in one sweep.
    QString written(const QString& text, const QList<Keyword>& keywords,
                    const QHash<QString, Resolution>& resolved);
    void yieldNow();
    void openBook(const QString& connectionString);
    void useBook(db::Connection& book);
    // Reads through c from now on; what was read through another connection is forgotten.
    void attach(db::Connection& c);
    void forget();
    std::optional<QString> fieldIdOf(const QString& name);
    std::optional<int> definitionOf(const QString& name);

    // The definition walk (MergeDefinitions.cpp).
    void resolveDefinition(int nodeNo, bool top);
    bool conditionSetHolds(int condSetNo);
    void applyResult(const ReplaceNode& node);
    void applyValue(const QString& value, bool lineRule);
    QString readField(const QString& fieldId);
    // An address value as it goes into the text of the pass.
    QString asWritten(const QString& value) const;
    const QList<ReplaceNode>& nodesAt(int nodeNo, bool top);

    static constexpr qint64 kYieldEveryMs = 10;
    Mode mode_;
    QElapsedTimer sinceYield_;
    QString connectionString_;  // of ownConn_ while it is the one read through
    db::Connection ownConn_;
    db::Connection* conn_ = nullptr;  // ownConn_ or the caller's
    QString bookSource_;              // the file conn_ had open when attached
    std::unique_ptr<ReplaceStore> store_;
    std::unique_ptr<AddressValues> values_;
    QHash<QString, std::optional<QString>> fieldIds_;
    QHash<QString, std::optional<int>> definitions_;
    QHash<int, QList<ReplaceNode>> topNodes_;
    QHash<int, QList<ReplaceNode>> childNodes_;
    QHash<int, QList<ReplaceCond>> condSets_;

    // The merge in progress.
    Markup markup_ = Markup::Text;
    Resolution resolving_;  // the keyword being resolved
    QString fieldValue_;
    bool done_ = false;
    bool failed_ = false;
    QList<std::pair<QString, QString>> replacements_;  // of the last merge: token, what was written
};
