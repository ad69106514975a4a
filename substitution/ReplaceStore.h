#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

// A row of REPLACE: a substitution folder or definition.
struct ReplaceEntry {
    int replaceNo = 0;
    int parentNo = 0;  // the folder that holds it; 0 = top level
    QString kind;      // replacecodes::kFolder or kDefinition
    QString title;     // a folder's name, a definition's keyword ("" when Null)
    bool titleNull = false;
    QString comment;  // a definition's remark ("" when Null, as a folder's is)
    int topNodeNo =
        0;  // a definition's REPLACE_M_NO, the number of its decision tree's top node; 0 for a folder

    // The text the trees show: the title, or "NULL" when it is Null.
    QString caption() const { return titleNull ? QStringLiteral("NULL") : title; }
};

// A row of REPLACE_M: one node of a definition's decision tree. Null texts read "", a Null number 0.
struct ReplaceNode {
    int nodeNo = 0;        // REPLACE_M_NO, unique in the whole table
    int parentNodeNo = 0;  // 0 = the top node, directly under the definition
    QString useType;       // replacecodes::kFieldTest, kBranch or kResult
    QString fieldId;       // field test: the field tested
    QString branchKind;    // branch: kOrdinaryBranch or kOtherwiseBranch
    int condSetNo = 0;     // ordinary branch: its condition set in REPLACE_COND
    QString resultTitle;   // result value: its title
    QString resultType;    // result value: replacecodes::kFixedText …
    QString resultFieldId;
    QString resultText;
    QString textFile;
    QString imageFile;
    QString mediaFile;
    int replaceNo = 0;  // the definition it belongs to
};

// A row of REPLACE_COND: one condition of a branch's condition set. A Null text value reads as a null
// QString (isNull), which a test must tell from an empty text; Null values are invalid QVariants.
struct ReplaceCond {
    int condSetNo = 0;  // REPLACE_COND_NO
    int sno = 0;
    QString useType;  // replacecodes::kTextCond, kDateCond, kNumberCond or kYesNoCond
    QString textValue;
    QString textMethod;
    QVariant lower;  // D_F_VAL (stored date text) or N_F_VAL
    QString lowerMethod;
    QVariant upper;  // D_T_VAL or N_T_VAL
    QString upperMethod;
    QVariant yesNo;  // B_VAL
    int replaceNo = 0;
};

// A row of FIELD as the substitution editor reads it.
struct ReplaceField {
    QString id;
    QString name;
    QString attr;
};

// The rules of the substitution tables on one book: reading the rows, writing folders and definitions,
// the numbering of REPLACE, REPLACE_M and REPLACE_COND from SEQNO and the shape a decision tree keeps.
// No windows; every value is bound. Failures throw db::Error.
class ReplaceStore {
  public:
    // The longest folder name or keyword.
    static constexpr int kMaxTitle = 100;

    explicit ReplaceStore(db::Connection& c) : c_(c) {}

    // --- reading
    // The folders and definitions directly under a folder (0: the top level), in REPLACE_NO order.
    QList<ReplaceEntry> children(int parentNo);
    std::optional<ReplaceEntry> entry(int replaceNo);
    // The REPLACE_TYPE of each result value of a definition.
    QStringList resultTypes(int replaceNo);
    // The pictures of a row in the trees: a folder "close" ("open" expanded), a definition by its result
    // values (replacecodes::definitionImage), anything else none.
    struct Pictures {
        QString image;
        QString expanded;
    };
    Pictures pictures(const ReplaceEntry& row);
    // Every node of a definition, parents' numbers ascending, ordinary branches before the otherwise one.
    QList<ReplaceNode> nodes(int replaceNo);
    // The nodes directly under a node, ordinary branches before the otherwise branch, then by number.
    QList<ReplaceNode> childNodes(int nodeNo);
    std::optional<ReplaceNode> node(int nodeNo);
    // The rows of a condition set, in the order the database returns them.
    QList<ReplaceCond> condSet(int condSetNo);
    // The rows of a condition set of a definition, in SNO order.
    QList<ReplaceCond> conditions(int condSetNo, int replaceNo);

    // --- fields (every look-up bound, so any name works)
    QList<ReplaceField> fields();  // in the order the table gives them
    std::optional<ReplaceField> fieldById(const QString& fieldId);
    std::optional<ReplaceField> fieldByName(const QString& name);

    // --- folders and definitions (each in one transaction)
    // A new folder under parentNo, numbered REPLACE + 1 with the counter raised; returns its number.
    int createFolder(int parentNo, const QString& name);
    // A new definition under parentNo, titled " " until the editor saves it. It also reserves the number
    // of its decision tree's top node: the REPLACE_M counter is raised at once, so that no two definitions
    // ever hold the same number, however many are created before their first node.
    struct NewDefinition {
        int replaceNo = 0;
        int topNodeNo = 0;
    };
    NewDefinition createDefinition(int parentNo);
    // A copy of a definition in the same folder with its title and remark, every node and condition row
    // under new numbers in one block above the counters (Null values stay Null); the counters are raised
    // past the block, never lowered. One transaction. Returns the copy's number and top-node number.
    NewDefinition copyDefinition(int replaceNo);
    void renameFolder(int replaceNo, const QString& name);
    // A definition's keyword and remark as the editor saves them (an empty remark is stored as " ").
    void saveDefinition(int replaceNo, const QString& title, const QString& comment);
    // Deletes a folder or definition with every folder and definition below it, and the REPLACE_M and
    // REPLACE_COND rows of each; all or nothing. Returns how many REPLACE rows went.
    int deleteTree(int replaceNo);

    // --- keywords: a definition's title differs from every field name and, when new, from every other
    // definition's title (compared as the database compares text, without regard to case).
    bool isFieldName(const QString& title);
    bool titleTaken(const QString& title, int otherThanReplaceNo);

    // --- decision trees
    // The number of a new node: under the definition itself (parentNodeNo 0) the definition's reserved
    // top-node number, else REPLACE_M + 1. Either way the counter ends at least at the number given.
    int takeNodeNo(int topNodeNo, int parentNodeNo);
    // The number of a new condition set: REPLACE_COND + 1, with the counter raised.
    int takeCondSetNo();
    // The number the next new condition set will take; the counter stays.
    int peekCondSetNo();
    // The next row number of a condition set: its highest SNO + 1, 1 for an empty set.
    int nextSno(int condSetNo, int replaceNo);
    // Whether a node of useType may stand under parentNodeNo (0: the definition) of that definition:
    // one field test or result value under the definition and under each branch, only branches under a
    // field test, nothing under a result value. Which branches a field test takes is the branch writer's.
    bool mayAdd(int replaceNo, int parentNodeNo, const QString& useType);

    // A field test of fieldId under parentNodeNo (0: the definition's top node, numbered topNodeNo);
    // returns its number.
    int addFieldTest(int replaceNo, int topNodeNo, int parentNodeNo, const QString& fieldId);
    // The otherwise branch "以外" under a field test, without a condition set; returns its number.
    int addOtherwiseBranch(int replaceNo, int fieldTestNo);
    // Deletes nodes of a definition, each with every node below it and the condition rows of every
    // ordinary branch among them, in one transaction: all or nothing.
    void deleteNodes(int replaceNo, const QList<int>& nodeNos);

    // A new result value of type resultType (replacecodes::kFixedText …) under parentNodeNo (0: the top
    // node, numbered topNodeNo), its value in the type's column; returns its number.
    int addResult(int replaceNo, int topNodeNo, int parentNodeNo, const QString& resultType, const QString& title,
                  const QString& value);
    // A result value changed: its title, type and the type's column; the other value columns hold " ".
    void changeResult(int replaceNo, int nodeNo, const QString& resultType, const QString& title,
                      const QString& value);

    // --- condition sets (the condition dialogs run these inside their own transaction)
    void deleteCondSet(int replaceNo, int condSetNo);
    void deleteCond(int replaceNo, int condSetNo, int sno);
    // Stores a row of its kind: the text value and method, the bounds with their methods (Null when not
    // valid), or the yes/no value.
    void insertCond(const ReplaceCond& row);
    void setYesNo(int replaceNo, int condSetNo, bool value);
    // An ordinary branch under a field test on the condition set condSetNo (a number reserved with
    // peekCondSetNo: the counter is raised to it); returns the branch's number.
    int addBranch(int replaceNo, int fieldTestNo, int condSetNo);

  private:
    db::Connection& c_;
};
