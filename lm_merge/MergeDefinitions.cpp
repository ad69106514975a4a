// The walk of a substitution definition's decision tree for the address of the pass in progress.
#include "addressbook/NamedFile.h"
#include "lm_merge/MergeEngine.h"
#include "lm_merge/lm_merge.h"
#include "substitution/ReplaceCodes.h"
#include "platform/db/Error.h"
#include "platform/forms/MessageBox.h"
#include "platform/text/Cp932.h"

using namespace Qt::StringLiterals;
namespace rc = replacecodes;

// Node lists are cached per number, including empty ones. A top lookup holds the node itself, and
// a child lookup holds its children.
const QList<ReplaceNode>& MergeEngine::nodesAt(int nodeNo, bool top) {
    QHash<int, QList<ReplaceNode>>& cache = top ? topNodes_ : childNodes_;
    auto known = cache.constFind(nodeNo);
    if (known != cache.constEnd()) return *known;
    QList<ReplaceNode> nodes;
    if (top) {
        if (std::optional<ReplaceNode> n = store_->node(nodeNo)) nodes << *n;
    } else {
        nodes = store_->childNodes(nodeNo);  // ordinary branches first, then as the editor shows them
    }
    return *cache.insert(nodeNo, nodes);
}

QString MergeEngine::readField(const QString& fieldId) {
    try {
        return values_->text(fieldId);
    } catch (const db::Error&) {
        failed_ = true;  // the walk goes on with an empty value
        return {};
    }
}

void MergeEngine::resolveDefinition(int nodeNo, bool top) {
    // The list is copied rather than referenced, because the recursive calls below insert into the
    // same caches.
    QList<ReplaceNode> nodes;
    try {
        nodes = nodesAt(nodeNo, top);
    } catch (const db::Error&) {
        failed_ = true;
        forms::msgBox(nullptr, u"ReplaceM table Error...."_s);
        return;
    }
    for (const ReplaceNode& n : nodes) {
        // Once a result node is applied, done_ stops every level of the walk; resolve clears it
        // before each top-level walk.
        if (done_) return;
        if (n.useType == rc::kFieldTest) {
            // The field value tested by the branches below is this one; a nested field test
            // replaces it and does not restore it.
            fieldValue_ = readField(n.fieldId);
            resolveDefinition(n.nodeNo, false);
        } else if (n.useType == rc::kBranch) {
            // Kind "0" is tested only when the field value is non-empty, and kind "1" is always
            // taken. Taking a branch ends this level; an untaken branch lets the next sibling be
            // tried.
            const bool ordinary = n.branchKind.trimmed() == u"0"_s;
            if (ordinary && !fieldValue_.isEmpty()) {
                if (conditionSetHolds(n.condSetNo)) {
                    resolveDefinition(n.nodeNo, false);
                    return;
                }
            } else if (n.branchKind.trimmed() == u"1"_s) {
                resolveDefinition(n.nodeNo, false);
                return;
            }
        } else if (n.useType == rc::kResult) {
            // A result type with no result column is skipped, so the next sibling gets its turn.
            if (rc::resultColumn(n.resultType).isEmpty()) continue;
            applyResult(n);
            done_ = true;
            return;
        }
    }
}

bool MergeEngine::conditionSetHolds(int condSetNo) {
    const bool send = mode_ == Mode::Send;
    const NumberRule rule = send ? NumberRule::WholeNumbers : NumberRule::Decimals;
    try {
        auto known = condSets_.constFind(condSetNo);
        // A condition set is read from the store once and then reused.
        if (known == condSets_.constEnd()) known = condSets_.insert(condSetNo, store_->condSet(condSetNo));
        for (const ReplaceCond& row : *known) {
            try {
                // The rows are alternatives: the first row that holds makes the whole set hold.
                if (conditionHolds(row, fieldValue_, rule)) return true;
            } catch (const ConditionError&) {
                failed_ = true;
                // In a send, the rethrown error reaches the outer handler, which shows the table
                // message and returns false.
                if (send) throw;
                // The preview passes over a row it cannot read.
            }
        }
        return false;
    } catch (const std::exception&) {
        failed_ = true;
        if (send) forms::msgBox(nullptr, u"ReplaceCon table Error...."_s);
        return false;
    }
}

void MergeEngine::applyResult(const ReplaceNode& n) {
    QString kind = n.resultType;
    QString value;
    if (n.resultType == rc::kFieldValue) {
        value = readField(n.resultFieldId);
        // A field value is escaped for HTML and written without the line rule, so an empty one
        // keeps its line.
        applyValue(asWritten(value), false);
    } else if (n.resultType == rc::kFixedText) {
        applyValue(n.resultText, true);
        // The text is written with its line breaks, while the table value drops them.
        value = QString(n.resultText).remove(u'\n');
    } else if (n.resultType == rc::kTextFile) {
        value = n.textFile;
        QString why;
        bool missing = false;
        // Read at every merge: bounded as a mail's files are, and nothing waits on a FIFO or a device.
        const std::optional<QByteArray> bytes = namedfile::read(value, namedfile::kMailBytes, &why, &missing);
        if (bytes) {
            // The file's bytes are decoded from CP932.
            applyValue(text::fromCp932(*bytes), true);
        } else {
            // The keyword stays.
            failed_ = true;
            const QString text = missing ? QString(u"このファイル"_s + value + u"見つかりませんでした"_s)
                                         : QString(u"このファイル"_s + value + u"を読み込めませんでした（"_s + why + u"）"_s);
            forms::msgBox(nullptr, text, forms::Buttons::Ok, forms::Icon::Exclamation);
        }
    } else if (n.resultType == rc::kImageFile) {
        value = n.imageFile;
        applyValue(value, true);
    } else {
        value = n.mediaFile;
        applyValue(value, true);
    }
    // These are set after applyValue, so the resolution that resolve returns carries both the
    // written text and the keyword table entry.
    resolving_.kind = kind;
    resolving_.value = value;
}
